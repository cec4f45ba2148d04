/*
 * Plays one training game between two separately built engines. The opening is a prefix of a book
 * line plus random legal moves, both drawn by a generator seeded from the run seed, the game
 * number and the attempt; the same three values draw the same opening. An opening the first search
 * finds already decided, or one that is dead, is retried with the next attempt. PlayOut then
 * alternates searches, keeps quiet positions as records, adjudicates on runs of scores and stops
 * on the game-ending claims, then stamps every record with the result. The file also checks the
 * options, builds the settings text and reads the book along with its key.
 */
#include "SelfPlay.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "EnginePlayer.h"

namespace tarvolen::datagen {

namespace {

// Each call adds a fixed constant to 'state' and returns a mixed form of the new value, so a given
// state always yields the same sequence.
std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The two players of a game, each with its own engine, and the moves played
// on both boards.
struct Players {
    // White's engine turns its board and Black's does not, so each engine plays its own side as
    // the top; both start from the initial position.
    Players(int hashMegabytes, bool network)
        : white(std::make_unique<EnginePlayer>(hashMegabytes, network)),
          black(std::make_unique<EnginePlayer>(hashMegabytes, network)) {
        white->NewGame(true);
        black->NewGame(false);
    }
    // Both boards hold the same real position, so White's board alone tells who is to move.
    EnginePlayer& ToMove() { return white->game().position().SideToMove == 0 ? *white : *black; }
    // Plays the move on both boards; nothing when it is not legal.
    std::optional<GameEndClaims> Play(const RealMove& move) {
        // White's board decides legality and supplies the claims that are returned. Black's board
        // must accept the move too, or the two boards have drifted apart.
        const std::optional<GameEndClaims> claims = PlayRealMove(white->game(), move);
        if (!claims) return std::nullopt;
        if (!PlayRealMove(black->game(), move))
            throw std::logic_error("the players' boards disagree on the move " + MoveText(move));
        return claims;
    }

    std::unique_ptr<EnginePlayer> white;
    std::unique_ptr<EnginePlayer> black;
};

}  // namespace

// ---------------------------------------------------------------------------
// Options

std::string SelfPlayOptions::Fault() const {
    // Returns the message for the first range broken, checked in this order.
    if (nodes < 1 || nodes > 100000000) return "nodes must be 1 to 100000000";
    if (randomPliesMin < 0 || randomPliesMax < randomPliesMin || randomPliesMax > 40)
        return "random plies must be MIN-MAX with 0 <= MIN <= MAX <= 40";
    if (openingMargin < 0) return "the opening margin must not be negative";
    if (winScore < 1 || winPlies < 1) return "the win adjudication needs a score and plies above 0";
    if (drawScore < 0 || drawPlies < 1 || drawFromPly < 0) return "the draw adjudication needs plies above 0";
    if (maxPlies < 1 || maxPlies > 1000) return "the maximum length must be 1 to 1000 plies";
    if (hashMegabytes < 4 || hashMegabytes > 64) return "the hash size must be 4 to 64 MB";
    return "";
}

std::string SelfPlayOptions::SettingsText(std::uint64_t bookKey) const {
    char book[17];
    // The book key is written as 16 hex digits with leading zeros kept, so the book lines take
    // part in the settings comparison.
    std::snprintf(book, sizeof book, "%016llx", static_cast<unsigned long long>(bookKey));
    std::ostringstream text;
    text << "generator=tarvolen_datagen/1 search=strong seed=" << seed << " nodes=" << nodes
         << " random-plies=" << randomPliesMin << '-' << randomPliesMax << " opening-margin=" << openingMargin
         << " win=" << winScore << 'x' << winPlies << " draw=" << drawScore << 'x' << drawPlies << "@" << drawFromPly
         << " max-plies=" << maxPlies << " hash=" << hashMegabytes << " book=" << book;
    // Data sets of the classic evaluation keep the text they began with.
    if (network) text << " eval=network";
    return text.str();
}

// ---------------------------------------------------------------------------
// The book

std::string ReadOpeningBook(const std::string& path, OpeningBook& book) {
    std::ifstream in(path);
    if (!in) return "cannot read the book lines " + path;
    OpeningBook read;
    // The key is a running hash over the moves in their normalised text. Each character of a
    // move's text, followed by a space, is XORed in and the key multiplied, and a newline ends
    // each line. Comments, spacing and blank lines leave the key unchanged; the moves, their order
    // and the order of the lines all change it.
    std::uint64_t key = 14695981039346656037ull;
    Game game;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // A '#' begins a comment that runs to the end of the line.
        if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        std::vector<RealMove> line;
        std::string word;
        // Each line is replayed from the initial position, so every move is checked for legality
        // within its own line.
        game.NewGame();
        while (words >> word) {
            const std::optional<RealMove> move = ParseMoveText(word);
            if (!move || !PlayRealMove(game, *move))
                return path + " line " + std::to_string(number) + ": " + word + " is no legal move";
            line.push_back(*move);
            for (const char c : MoveText(*move) + ' ') {
                key ^= static_cast<unsigned char>(c);
                key *= 1099511628211ull;
            }
        }
        if (line.empty()) continue;
        key ^= '\n';
        key *= 1099511628211ull;
        read.lines.push_back(std::move(line));
    }
    if (read.lines.empty()) return path + " holds no line";
    read.key = key;
    book = std::move(read);
    return "";
}

// ---------------------------------------------------------------------------
// Random numbers

GameRandom::GameRandom(std::uint64_t seed, std::uint32_t game, std::uint32_t attempt) {
    // The run seed is mixed once, then the game number (shifted 20 bits) and the attempt are XORed
    // in and one more step stirs them, so each game and attempt of a seed starts from its own
    // state.
    std::uint64_t mix = seed;
    state_ = SplitMix(mix);
    state_ ^= (static_cast<std::uint64_t>(game) << 20) ^ attempt;
    SplitMix(state_);
}

std::uint64_t GameRandom::Next() { return SplitMix(state_); }

std::uint32_t GameRandom::Below(std::uint32_t range) {
    // A range of 0 gives 0 instead of dividing by zero; otherwise the result is Next() modulo
    // range.
    return range == 0 ? 0 : static_cast<std::uint32_t>(Next() % range);
}

// ---------------------------------------------------------------------------
// Playing

bool IsQuietRecord(bool inCheck, const TrainingPosition& position, const RealMove& best, int score) {
    // Leaves out positions in check, positions whose best move captures or promotes, and positions
    // scored as mates.
    return !inCheck && !IsCaptureOrPromotion(position, best) && std::abs(score) < MateScoreLimit();
}

namespace {

// Plays the game on from the first search after the opening.
void PlayOut(const SelfPlayOptions& options, Players& players, SearchChoice choice, PlayedGame& played) {
    GameBlock& block = played.block;
    // Each counter holds the number of consecutive searches whose score passes its mark, and it
    // resets to 0 on the first search that does not.
    int whiteWinning = 0, blackWinning = 0, nearZero = 0;
    bool over = false;
    while (!over) {
        EnginePlayer& mover = players.ToMove();
        const Position& pos = mover.game().position();
        if (!choice.hasMove) throw std::logic_error("a search found no move in a game not over");
        const TrainingPosition position = ToTrainingPosition(pos);
        const RealMove move = RealMoveOf(pos, choice.from, choice.to, choice.promotion);
        const int ply = pos.GameMoveCount;
        // A record is the position before the chosen move, with the mover's score; its result is
        // filled in after the game ends.
        if (IsQuietRecord(SideToMoveInCheck(pos), position, move, choice.score)) {
            TrainingRecord record;
            record.position = position;
            record.score = static_cast<std::int16_t>(choice.score);
            record.ply = static_cast<std::uint16_t>(ply);
            block.records.push_back(record);
        }

        // Adjudication on the scores, White's view.
        const int whiteScore = position.sideToMove == White ? choice.score : -choice.score;
        // With winScore 600 and winPlies 5, White wins by adjudication after five searches in a
        // row, by either side, that score White at 600 or more.
        whiteWinning = whiteScore >= options.winScore ? whiteWinning + 1 : 0;
        blackWinning = whiteScore <= -options.winScore ? blackWinning + 1 : 0;
        nearZero = std::abs(whiteScore) <= options.drawScore ? nearZero + 1 : 0;
        if (whiteWinning >= options.winPlies || blackWinning >= options.winPlies) {
            block.result = whiteWinning >= options.winPlies ? 1 : -1;
            block.ending = GameEnding::AdjudicatedWin;
            break;
        }
        // A draw is adjudicated only from drawFromPly on and after drawPlies near-zero scores in a
        // row. As with a win, the move just chosen is not played or added to the moves.
        if (ply >= options.drawFromPly && nearZero >= options.drawPlies) {
            block.result = 0;
            block.ending = GameEnding::AdjudicatedDraw;
            break;
        }

        const std::optional<GameEndClaims> claims = players.Play(move);
        if (!claims) throw std::logic_error("the search chose the illegal move " + MoveText(move));
        played.moves.push_back(move);
        const Position& after = players.ToMove().game().position();
        over = true;
        if (claims->checkmate) {
            // The side that just moved has mated: White wins when White was to move. The other
            // endings leave block.result as it was.
            block.result = position.sideToMove == White ? 1 : -1;
            block.ending = GameEnding::Checkmate;
        } else if (claims->stalemate) {
            block.ending = GameEnding::Stalemate;
        } else if (claims->repetition) {
            block.ending = GameEnding::Repetition;
        } else if (claims->fiftyMoves) {
            block.ending = GameEnding::FiftyMoves;
        } else if (InsufficientMaterial(ToTrainingPosition(after))) {
            block.ending = GameEnding::InsufficientMaterial;
        } else if (after.GameMoveCount >= options.maxPlies) {
            block.ending = GameEnding::MaximumLength;
        } else {
            over = false;
            // The game goes on: the side now to move searches, and its choice becomes the move for
            // the next pass of the loop.
            choice = players.ToMove().Search(options.nodes);
            ++played.searches;
            played.nodes += choice.nodes;
        }
    }
    // Every move is played on White's board, so its move count is the length of the game.
    played.plies = static_cast<int>(players.white->game().position().GameMoveCount);
    for (TrainingRecord& record : block.records) record.result = block.result;
}

}  // namespace

PlayedGame PlayTrainingGame(const SelfPlayOptions& options, const OpeningBook& book, std::uint32_t number) {
    PlayedGame played;
    played.block.game = number;
    for (int attempt = 0; attempt < MaxOpeningAttempts; ++attempt) {
        played.openingAttempts = attempt + 1;
        GameRandom random(options.seed, number, static_cast<std::uint32_t>(attempt));
        // Fresh engines for every attempt: nothing of an earlier game or
        // attempt is left in their tables or histories.
        Players players(options.hashMegabytes, options.network);
        std::vector<RealMove> moves;

        // The book line is drawn first, then a prefix of 0 up to its full length is played: a line
        // of 6 moves gives 7 possible prefixes.
        const std::vector<RealMove>& line = book.lines[random.Below(static_cast<std::uint32_t>(book.lines.size()))];
        const std::uint32_t prefix = random.Below(static_cast<std::uint32_t>(line.size() + 1));
        for (std::uint32_t i = 0; i < prefix; ++i) {
            if (!players.Play(line[i])) throw std::logic_error("a book move is not legal: " + MoveText(line[i]));
            moves.push_back(line[i]);
        }
        // Then between randomPliesMin and randomPliesMax random legal moves follow, each drawn by
        // Below from the list on White's board.
        const int randomPlies = options.randomPliesMin +
                                static_cast<int>(random.Below(
                                    static_cast<std::uint32_t>(options.randomPliesMax - options.randomPliesMin + 1)));
        bool playable = true;
        for (int i = 0; i < randomPlies && playable; ++i) {
            const std::vector<RealMove> legal = LegalMoves(players.white->game());
            if (legal.empty()) {
                playable = false;
                break;
            }
            const RealMove move = legal[random.Below(static_cast<std::uint32_t>(legal.size()))];
            const std::optional<GameEndClaims> claims = players.Play(move);
            if (!claims) throw std::logic_error("a generated move is not legal: " + MoveText(move));
            moves.push_back(move);
            // If the opening ends the game or leaves no legal move, it is given up and the next
            // attempt starts.
            if (claims->any()) playable = false;
        }
        if (!playable || InsufficientMaterial(ToTrainingPosition(players.white->game().position()))) continue;

        // An opening already decided teaches little: the first search judges it.
        const SearchChoice first = players.ToMove().Search(options.nodes);
        played.searches += 1;
        played.nodes += first.nodes;
        // The searches and nodes of a rejected attempt still count in the game's totals.
        if (!first.hasMove || std::abs(first.score) > options.openingMargin) continue;
        played.moves = std::move(moves);
        PlayOut(options, players, first, played);
        return played;
    }
    // Every attempt failed, so the block keeps no records and gets this ending, which Tally leaves
    // out of the results.
    played.block.ending = GameEnding::NoOpening;
    return played;
}

}  // namespace tarvolen::datagen
