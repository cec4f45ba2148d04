// Fuzz target: the input is what a GUI sends after "uci", one line per line.
//
// The UCI front end runs its own loop (UciFrontEnd::Run) over a console that
// hands out the input's lines.  While a search runs, every line that has
// arrived is waiting at once, as from a GUI that sends fast; a line "#wait N"
// (N from 1 to 8, the input's lines together at most 16) is no command but
// holds the following lines back for N search slices, so that stop, isready,
// ponderhit and queued commands also arrive in the middle of a search.  At
// the end of the input the console reports the end of input.
//
// Every search is kept shallow: in a "go" line the numbers after depth,
// nodes and the time parameters are capped before the line is handed out
// (depth 2, 1000 nodes, clocks 10 s, increments 1 s, movetime 3 s), the
// clock moves a second with every look at it, and a slice of the search is a
// hundred node returns.  A search that still does not end is reported.  In a
// "setoption" line a number above 4 after "value" becomes 4: every hash size
// a GUI may set takes the smallest table, which is allocated and filled anew
// each time.
//
// What the engine prints is checked line by line: nothing but id, option,
// uciok, readyok, info and bestmove lines, no control characters, no error
// output; every bestmove answers a "go" and is a legal move in the position
// the GUI had given (0000 exactly when there is none), with its promotion
// letter, inside searchmoves when those name a legal move, and its ponder
// move legal after it; every pv is a line of legal moves.  The positions are
// followed here on a game of the engine's own, independently of the front
// end.  At the end of the input every "go" read has had its bestmove unless
// "quit" arrived.
//
// The engine is started once (a small book) on this clock; before every input
// its settings, tables and game are put back as the start-up left them, with
// a small transposition table (a "setoption name Hash" still allocates the
// sizes a GUI may set).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "frontend/UciFrontEnd.h"
#include "position/FenForm.h"
#include "position/Game.h"
#include "position/Orientation.h"

namespace {

using namespace tarvolen;
using namespace tarvolen::fuzz;

constexpr int MaxWaitPerLine = 8;
constexpr int MaxWaitPerInput = 16;
constexpr std::int64_t HundredthsPerClockRead = 100;
// Node returns per search slice: a hundredth of the engine's own, so that a
// slice stays short and a stop or a wait lands inside a search.
constexpr std::int16_t FuzzSliceReturns = 99;
// The transposition table the engine starts each input with: far below the
// smallest the configuration allows, because the front end releases the table
// when it ends and every input allocates and clears it anew.
constexpr std::int32_t FuzzHashEntries = 10000;
// Far more looks at the clock, and nodes, than any capped search needs.
constexpr int ClockReadsPerSearch = 2000;
constexpr std::uint64_t NodesPerSearch = 50000;

// ---------------------------------------------------------------------------
// Words and numbers as the front end reads them

struct Word {
    std::size_t at;
    std::string_view text;
};

std::vector<Word> SplitWords(std::string_view text) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(Word{start, text.substr(start, i - start)});
    }
    return words;
}

std::optional<std::int64_t> Number(std::string_view word) {
    if (word.empty() || word.size() > 12) return std::nullopt;
    std::size_t i = word[0] == '-' ? 1 : 0;
    if (i == word.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return std::nullopt;
        value = value * 10 + (word[i] - '0');
    }
    return word[0] == '-' ? -value : value;
}

// The go parameters that take a number, and the largest number let through.
std::optional<std::int64_t> CapOf(std::string_view keyword) {
    if (keyword == "depth") return 2;
    if (keyword == "nodes") return 1000;
    if (keyword == "wtime" || keyword == "btime") return 10000;
    if (keyword == "winc" || keyword == "binc") return 1000;
    if (keyword == "movetime") return 3000;
    return std::nullopt;
}

// A "go" line with every number after a capped parameter cut to its cap; a
// "setoption" line with the number after "value" cut to the smallest hash.
std::string CapLine(const std::string& line) {
    const std::vector<Word> words = SplitWords(line);
    if (words.empty() || (words[0].text != "go" && words[0].text != "setoption")) return line;
    const bool go = words[0].text == "go";
    std::string capped;
    std::size_t copied = 0;
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
        const std::optional<std::int64_t> cap =
            go ? CapOf(words[i].text) : words[i].text == "value" ? std::optional<std::int64_t>(4) : std::nullopt;
        if (!cap) continue;
        const std::optional<std::int64_t> value = Number(words[i + 1].text);
        if (!value || *value <= *cap) continue;
        capped.append(line, copied, words[i + 1].at - copied).append(std::to_string(*cap));
        copied = words[i + 1].at + words[i + 1].text.size();
    }
    return capped.append(line, copied, std::string::npos);
}

// The wait a "#wait N" line asks for, or nothing for any other line.
std::optional<int> WaitOf(std::string_view line) {
    const std::vector<Word> words = SplitWords(line);
    if (words.empty() || words[0].text != "#wait" || words.size() > 2) return std::nullopt;
    std::int64_t n = 1;
    if (words.size() == 2) {
        const std::optional<std::int64_t> value = Number(words[1].text);
        if (!value) return std::nullopt;
        n = *value;
    }
    return static_cast<int>(std::clamp<std::int64_t>(n, 1, MaxWaitPerLine));
}

// ---------------------------------------------------------------------------
// Moves on the checking side's own game

// Whether square s holds one of side S's men.
template <Side S>
bool IsOwnPiece(const Position& pos, Square s) {
    return SideTraits<S>::Own[pos.GameBoard[s]] != 0;
}

// Whether 'text' is a legal move of side S in the game; when 'needLetter',
// a promotion must name its piece and no other move may carry a letter (the
// engine's own output), otherwise a promotion without a letter is a queen's
// (what the front end accepts from a GUI).  With 'play' the move is played.
template <Side S>
bool UciMoveFor(Game& game, std::string_view text, bool needLetter, bool play) {
    using T = SideTraits<S>;
    if (text.size() != 4 && text.size() != 5) return false;
    if (!IsCoordinateMoveText(text)) return false;
    Position& pos = game.position();
    const MovePair move = ParseCoordinateMove(pos, text);
    if (game.FindLegalMove<S>(move.from, move.to, 1) < 0) return false;
    const bool promotes = pos.GameBoard[move.from] == T::Pawn && T::OnPromotionRow(move.to);
    PieceCode promotion = T::Queen;
    if (text.size() == 5) {
        const char letter = text[4];
        if (!promotes || (letter != 'q' && letter != 'r' && letter != 'b' && letter != 'n')) return false;
        promotion = PromotionPiece<S>(letter);
    } else if (promotes && needLetter) {
        return false;
    }
    if (play) game.PlayMove<S>(move.from, move.to, promotion);
    return true;
}

bool UciMove(Game& game, std::string_view text, bool needLetter, bool play) {
    return game.position().topToMove() ? UciMoveFor<Side::Top>(game, text, needLetter, play)
                                       : UciMoveFor<Side::Bottom>(game, text, needLetter, play);
}

template <Side S>
bool HasLegalMoveFor(Game& game) {
    const Position& pos = game.position();
    for (int fromRow = 0; fromRow < 8; ++fromRow)
        for (int fromColumn = 0; fromColumn < 8; ++fromColumn) {
            const Square from = SquareAt(fromRow, fromColumn);
            if (!IsOwnPiece<S>(pos, from)) continue;
            for (int toRow = 0; toRow < 8; ++toRow)
                for (int toColumn = 0; toColumn < 8; ++toColumn)
                    if (game.FindLegalMove<S>(from, SquareAt(toRow, toColumn), 1) >= 0) return true;
        }
    return false;
}

bool HasLegalMove(Game& game) {
    return game.position().topToMove() ? HasLegalMoveFor<Side::Top>(game) : HasLegalMoveFor<Side::Bottom>(game);
}

// A game and what the GUI said of it, kept for each "go".
struct GivenPosition {
    Position pos;
    std::int16_t engineMoves = 0;
    std::int16_t opponentMoves = 0;
};

struct GoRecord {
    std::shared_ptr<const GivenPosition> given;
    std::vector<std::string> searchMoves;
};

// ---------------------------------------------------------------------------
// The checks

class SessionChecker {
public:
    void start(std::int32_t keyTableSize) {
        keyTableSize_ = keyTableSize;
        transcript_.clear();
        goes_.clear();
        bestMoves_ = 0;
        quitRead_ = false;
        current_ = snapshot(initialGame());
    }

    void lineRead(const std::string& line) {
        transcript_.push_back("> " + line);
        const std::vector<Word> words = SplitWords(line);
        if (words.empty()) return;
        const std::string_view command = words[0].text;
        if (command == "quit") quitRead_ = true;
        if (command == "ucinewgame") current_ = snapshot(initialGame());
        if (command == "position") position(words);
        if (command == "go") go(words);
    }

    void lineWritten(std::string_view text) {
        transcript_.push_back("< " + std::string(text));
        for (const char c : text)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) fail("a control character in the output");
        if (text == "uciok" || text == "readyok") return;
        if (text.rfind("id name ", 0) == 0 || text.rfind("id author ", 0) == 0) return;
        if (text.rfind("option name ", 0) == 0) return;
        if (text.rfind("info string ", 0) == 0) return;
        if (text.rfind("info depth ", 0) == 0) return info(text);
        if (text.rfind("info nodes ", 0) == 0) {
            if (runningSearch() == nullptr) fail("a search total without a search");
            return;
        }
        if (text.rfind("bestmove ", 0) == 0) return bestMove(text);
        fail("not a protocol line");
    }

    void errorWritten(std::string_view text) {
        transcript_.push_back("! " + std::string(text));
        fail("error output");
    }

    // The checks at the end of the input.  Everything this input allocated
    // is freed, so that libFuzzer sees no memory kept between inputs.
    void finish() {
        if (quitRead_ ? bestMoves_ > goes_.size() : bestMoves_ != goes_.size())
            fail(std::to_string(goes_.size()) + " go, " + std::to_string(bestMoves_) + " bestmove");
        transcript_ = {};
        goes_ = {};
        current_.reset();
    }

    [[noreturn]] void fail(const std::string& why) {
        std::fprintf(stderr, "== UCI session check failed: %s\n", why.c_str());
        for (const std::string& line : transcript_) std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        std::abort();
    }

    std::size_t answered() const { return bestMoves_; }
    // The search that runs answers the go after the last one answered.
    const GoRecord* runningSearch() const { return bestMoves_ < goes_.size() ? &goes_[bestMoves_] : nullptr; }

private:
    std::shared_ptr<const GivenPosition> snapshot(const Game& game) const {
        auto given = std::make_shared<GivenPosition>();
        given->pos = game.position();
        given->engineMoves = game.EngineMoveCount();
        given->opponentMoves = game.OpponentMoveCount();
        return given;
    }

    // The initial position, on the game kept for trying positions.  (Games
    // are kept and reused: each holds a whole game record.)
    Game& initialGame() {
        trial_.SetKeyTableSize(keyTableSize_);
        trial_.NewGame();
        return trial_;
    }

    // One of two games kept for the checks, set to a given position.
    Game& gameOf(const GivenPosition& given, int which = 0) {
        Game& game = scratch_[which];
        game.SetKeyTableSize(keyTableSize_);
        game.position() = given.pos;
        game.SetMoveCounts(given.engineMoves, given.opponentMoves);
        return game;
    }

    // "position startpos|fen ... [moves ...]": all or nothing.
    void position(const std::vector<Word>& words) {
        if (words.size() < 2 || (words[1].text != "startpos" && words[1].text != "fen")) return;
        // Every try starts from a new game, whatever the kept game held.
        Game& trial = initialGame();
        std::size_t next = 2;
        if (words[1].text != "startpos") {
            std::string fen;
            while (next < words.size() && words[next].text != "moves") {
                if (!fen.empty()) fen += ' ';
                fen.append(words[next].text);
                ++next;
            }
            if (!FenFormFault(fen).empty() || !trial.SetUpPosition(fen)) return;
        }
        if (next < words.size()) {
            if (words[next].text != "moves") return;
            for (std::size_t i = next + 1; i < words.size(); ++i)
                if (!UciMove(trial, words[i].text, false, true)) return;
        }
        current_ = snapshot(trial);
    }

    void go(const std::vector<Word>& words) {
        GoRecord record{current_, {}};
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string_view w = words[i].text;
            if (w == "wtime" || w == "btime" || w == "winc" || w == "binc" || w == "movestogo" || w == "movetime" ||
                w == "depth" || w == "nodes" || w == "mate") {
                ++i;
            } else if (w == "searchmoves") {
                while (i + 1 < words.size() && IsCoordinateMoveText(words[i + 1].text) && words[i + 1].text.size() <= 5)
                    record.searchMoves.emplace_back(words[++i].text.substr(0, 4));
            }
        }
        goes_.push_back(std::move(record));
    }

    void info(std::string_view text) {
        const GoRecord* search = runningSearch();
        if (search == nullptr) fail("search information without a search");
        const std::size_t pv = text.find(" pv ");
        if (pv == std::string_view::npos) fail("search information without a pv");
        Game& game = gameOf(*search->given);
        for (const Word& move : SplitWords(text.substr(pv + 4)))
            if (!UciMove(game, move.text, true, true)) fail("an illegal move in the pv: " + std::string(move.text));
    }

    void bestMove(std::string_view text) {
        const GoRecord* search = runningSearch();
        if (search == nullptr) fail("bestmove without a go");
        ++bestMoves_;
        const std::vector<Word> words = SplitWords(text);
        if (words.size() != 2 && !(words.size() == 4 && words[2].text == "ponder")) fail("a malformed bestmove");
        Game& game = gameOf(*search->given);
        const std::string_view best = words[1].text;
        if (best == "0000") {
            if (HasLegalMove(game)) fail("bestmove 0000 where there are legal moves");
            if (words.size() != 2) fail("a ponder move after no move");
            return;
        }
        if (!UciMove(game, best, true, false)) fail("an illegal bestmove");
        bool restricted = false;
        for (const std::string& allowed : search->searchMoves)
            if (UciMove(gameOf(*search->given, 1), allowed, false, false)) restricted = true;
        if (restricted &&
            std::find(search->searchMoves.begin(), search->searchMoves.end(), best.substr(0, 4)) ==
                search->searchMoves.end())
            fail("a bestmove outside searchmoves");
        if (words.size() == 4) {
            UciMove(game, best, true, true);
            if (!UciMove(game, words[3].text, true, false)) fail("an illegal ponder move");
        }
    }

    std::int32_t keyTableSize_ = 0;
    std::vector<std::string> transcript_;
    std::shared_ptr<const GivenPosition> current_;
    std::vector<GoRecord> goes_;
    std::array<Game, 2> scratch_;
    Game trial_;
    std::size_t bestMoves_ = 0;
    bool quitRead_ = false;
};

// ---------------------------------------------------------------------------
// Console and clock

// Hands out the input's lines and passes everything written to the checker.
class FuzzConsole final : public Console {
public:
    explicit FuzzConsole(SessionChecker& checker) : checker_(checker) { echo_ = std::getenv("TARVOLEN_FUZZ_ECHO") != nullptr; }

    void unload() { lines_ = {}; }
    void load(std::vector<std::string> lines) {
        lines_ = std::move(lines);
        next_ = 0;
        holding_ = 0;
        waitLeft_ = MaxWaitPerInput;
    }

    ReadStatus readLine(ShortText& line) override {
        std::string whole;
        const ReadStatus status = readLongLine(whole);
        line.assign(whole);
        return status;
    }
    ReadStatus readLongLine(std::string& line) override {
        line.clear();
        holding_ = 0;
        while (next_ < lines_.size() && WaitOf(lines_[next_])) ++next_;
        if (next_ == lines_.size()) return ReadStatus::EndOfInput;
        line = lines_[next_++];
        if (echo_) std::fprintf(stderr, "> %s\n", line.c_str());
        checker_.lineRead(line);
        return ReadStatus::Line;
    }
    // Asked once after every search slice: a wait holds the next lines back.
    bool lineWaiting() override {
        if (holding_ > 0) {
            --holding_;
            return false;
        }
        if (next_ < lines_.size()) {
            if (const std::optional<int> wait = WaitOf(lines_[next_])) {
                ++next_;
                const int granted = std::min(*wait, waitLeft_);
                waitLeft_ -= granted;
                if (granted > 0) {
                    holding_ = granted - 1;
                    return false;
                }
            }
        }
        return true;
    }
    void writeLine(std::string_view text) override {
        if (echo_) std::fprintf(stderr, "< %.*s\n", static_cast<int>(text.size()), text.data());
        checker_.lineWritten(text);
    }
    void writeError(std::string_view text) override { checker_.errorWritten(text); }

private:
    SessionChecker& checker_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    int holding_ = 0;
    int waitLeft_ = 0;
    bool echo_ = false;
};

// A second passes with every look at the clock.  A search that
// has looked far more often than any capped search needs is reported.
class FuzzClock final : public Clock {
public:
    explicit FuzzClock(SessionChecker& checker) : checker_(checker) {}
    void watch(const SearchDriver& driver) { driver_ = &driver; }
    std::int64_t hundredths() override {
        if (checker_.answered() != answered_) {
            answered_ = checker_.answered();
            reads = 0;
        }
        if (checker_.runningSearch() != nullptr &&
            (++reads > ClockReadsPerSearch || (driver_ != nullptr && driver_->state().NodeCount > NodesPerSearch)))
            checker_.fail("a search without end (" + std::to_string(reads) + " looks at the clock, " +
                          std::to_string(driver_ != nullptr ? driver_->state().NodeCount : 0) + " nodes)");
        now += HundredthsPerClockRead;
        return now;
    }
    std::uint32_t tickMilliseconds() override { return static_cast<std::uint32_t>(now * 10); }
    void pause(std::int64_t h) override { now += h > 0 ? h : 1; }

    std::int64_t now = 100000;
    int reads = 0;  // since the last bestmove

private:
    SessionChecker& checker_;
    const SearchDriver* driver_ = nullptr;
    std::size_t answered_ = 0;
};

// ---------------------------------------------------------------------------
// The harness

struct Harness {
    WorkFolder folder;
    SilentConsole startUpConsole;  // what the engine prints before "uci"
    SessionChecker checker;
    FuzzConsole console{checker};
    FuzzClock clock{checker};
    FixedRandom random;
    std::unique_ptr<EngineAssembly> parts;
    Settings startSettings;
    bool bookAvailable = false;

    Harness() {
        folder.write(ConfigFileName, "ht 4\n");
        folder.write(BookFileName, SmallBook);
        parts = std::make_unique<EngineAssembly>(startUpConsole, clock, random, TextFiles(folder.str()));
        if (!parts->engine.StartUp()) std::abort();
        clock.watch(parts->driver);
        startSettings = parts->settings;
        startSettings.SpeedLimit = FuzzSliceReturns;
        startSettings.HashEntries = FuzzHashEntries;
        bookAvailable = parts->core.book.available;
    }

    // The tables, settings and game as the start-up left them (the front end
    // releases the hash table when it ends).
    void reset() {
        clock.now = 100000;
        clock.reads = 0;
        random.state = 1;
        parts->settings = startSettings;
        parts->game.SetKeyTableSize(startSettings.HashEntries);
        if (!parts->hash.allocate(startSettings.HashEntries)) std::abort();
        parts->driver.state() = SearchState{};
        parts->eval.LazyUpper = InfiniteScore;
        parts->eval.LazyLower = -InfiniteScore;
        parts->driver.NewGame();
        parts->game.NewGame();
        parts->core.book = BookState{};
        parts->core.book.available = bookAvailable;
        parts->core.ownBook = true;
        parts->core.ponder = false;
    }
};

Harness& TheHarness() {
    static Harness harness;
    return harness;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness& h = TheHarness();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < size && lines.size() < 400) {
        std::size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        std::size_t length = end - start;
        // A carriage return before the line end (or the end of input) is
        // dropped, as the console does.
        if (length > 0 && data[end - 1] == '\r') --length;
        lines.push_back(CapLine(std::string(reinterpret_cast<const char*>(data + start), length)));
        start = end + 1;
    }

    h.reset();
    h.checker.start(h.startSettings.HashEntries);
    h.console.load(std::move(lines));
    EngineAssembly& parts = *h.parts;
    {
        UciFrontEnd uci(h.console, parts.core);
        if (uci.Run() != 0) h.checker.fail("exit status not 0");
    }
    h.checker.finish();
    h.console.unload();
    return 0;
}
