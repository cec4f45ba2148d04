#include "frontend/UciFrontEnd.h"

#include <algorithm>
#include <deque>
#include <cctype>
#include <optional>
#include <sstream>

#include "frontend/Book.h"
#include "position/Attacks.h"
#include "position/FenForm.h"
#include "position/Notation.h"
#include "position/Orientation.h"
#include "position/ScratchLine.h"
#include "search/Scores.h"
#include "search/TimeBudget.h"

namespace tarvolen {

namespace {


// Per mille of a sample of the primary region holding a searched result.
int HashFull(const HashTable& hash) {
    if (!hash.allocated()) return 0;
    const std::int32_t sample = std::min<std::int32_t>(1000, hash.primarySize());
    int used = 0;
    for (std::int32_t i = 0; i < sample; ++i)
        if (hash.HashFlags[i] != HashClearedFlags) ++used;
    return sample == 0 ? 0 : used * 1000 / sample;
}

// Plays one move in UCI coordinates ("e2e4", "e7e8q") for the side to move;
// false when the text is no move or the move is not legal.
template <Side S>
bool PlayUciMove(Game& game, std::string_view text) {
    using T = SideTraits<S>;
    if (text.size() != 4 && text.size() != 5) return false;
    if (!IsCoordinateMoveText(text)) return false;
    Position& pos = game.position();
    const MovePair move = ParseCoordinateMove(pos, text);
    const int slot = game.FindLegalMove<S>(move.from, move.to, 1);
    if (slot < 0) return false;
    const bool promotes = pos.GameBoard[move.from] == T::Pawn && T::OnPromotionRow(move.to);
    PieceCode promotion = pos.Moves.promotion(slot, 1);
    if (text.size() == 5) {
        const char letter = text[4];
        if (!promotes || (letter != 'q' && letter != 'r' && letter != 'b' && letter != 'n')) return false;
        promotion = PromotionPiece<S>(letter);
    } else if (promotes) {
        promotion = T::Queen;
    }
    game.PlayMove<S>(move.from, move.to, promotion);
    return true;
}

}  // namespace

UciFrontEnd::UciFrontEnd(Console& console, Engine& engine)
    : console_(console), engine_(engine), settings_(engine.settings), game_(engine.game), hash_(engine.hash),
      driver_(engine.driver) {
    driver_.SetReporter(*this);
    driver_.SetInterrupt(*this);
}

bool UciFrontEnd::InterruptRequested() {
    // A command waiting: the search hands control back so that the run
    // loop sees to it.  Once the input has ended no command can come.
    return !inputEnded_ && console_.lineWaiting();
}

namespace {
// The first word of a command line.
std::string_view CommandOf(const std::string& line) {
    const std::vector<std::string_view> words = SplitWords(line);
    return words.empty() ? std::string_view() : words[0];
}

// Commands a search answers while it runs.
bool AnsweredWhileSearching(std::string_view command) {
    return command == "isready" || command == "stop" || command == "ponderhit" || command == "quit";
}
}  // namespace

int UciFrontEnd::Run() {
    Identify();
    std::string line;
    for (;;) {
        HandleInbox();
        if (quit_) break;
        // With the input over, nothing can stop a search without a limit.
        if (inputEnded_ && searching_ && (infinite_ || pondering_ || searchOver_)) FinishSearch();
        if (searching_ && !searchOver_) {
            SearchStep();
            ReadWaitingLines();
            continue;
        }
        if (inputEnded_) {
            if (inbox_.empty()) break;
            continue;
        }
        // Idle, or a search that waits for "stop": wait for the next line.
        const ReadStatus status = console_.readLongLine(line);
        if (status != ReadStatus::Line) {
            EndOfInput(status);
            continue;
        }
        inbox_.push_back(line);
    }
    // "quit" during a search still answers the "go".
    if (searching_) FinishSearch();
    hash_.release();
    if (inputFailed_) {
        console_.writeError("Tarvolen: error reading standard input");
        return 1;
    }
    return 0;
}

void UciFrontEnd::HandleInbox() {
    // Idle, the lines are handled in their order.  During a search only the
    // commands a search answers are handled, and only those that came before
    // the next "go": the others wait for the bestmove, in their order.
    while (!inbox_.empty() && !quit_) {
        if (!searching_) {
            const std::string line = inbox_.front();
            inbox_.pop_front();
            Handle(line);
            continue;
        }
        bool handled = false;
        for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
            const std::string_view command = CommandOf(*it);
            if (command == "go") break;
            if (AnsweredWhileSearching(command)) {
                const std::string line = *it;
                inbox_.erase(it);
                Handle(line);
                handled = true;
                break;
            }
        }
        if (!handled) return;
    }
}

void UciFrontEnd::ReadWaitingLines() {
    std::string line;
    while (!quit_ && !inputEnded_ && console_.lineWaiting()) {
        const ReadStatus status = console_.readLongLine(line);
        if (status != ReadStatus::Line) {
            EndOfInput(status);
            return;
        }
        inbox_.push_back(line);
    }
}

void UciFrontEnd::EndOfInput(ReadStatus status) {
    // The end of input ends the program as "quit" does, once the lines
    // before it are handled and a search with a limit of its own is done; a
    // search without a limit ends then (the run loop sees to both).
    inputEnded_ = true;
    inputFailed_ = status == ReadStatus::Error;
}

void UciFrontEnd::Identify() {
    console_.writeLine("id name Tarvolen 2.0");
    console_.writeLine("id author Rell Quon");
    for (const OptionRow& row : EngineOptions()) console_.writeLine(UciOptionLine(row, engine_));
    console_.writeLine("uciok");
}

void UciFrontEnd::Say(std::string_view text) {
    // The text may echo the GUI's input: control characters would break the
    // line (or the GUI's reading of it), so they are shown as '?'.
    std::string line = "info string ";
    for (char c : text) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    console_.writeLine(line);
}

// ---------------------------------------------------------------------------
// Commands

void UciFrontEnd::Handle(const std::string& raw) {
    std::string_view line(raw);
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) return;
    const std::string_view command = words[0];
    const std::size_t restStart = line.find(command) + command.size();
    const std::string_view rest = restStart < line.size() ? line.substr(restStart) : std::string_view();

    if (command == "isready") {
        console_.writeLine("readyok");
    } else if (command == "quit") {
        quit_ = true;
    } else if (command == "stop") {
        if (searching_) FinishSearch();
    } else if (command == "ponderhit") {
        PonderHit();
    } else if (command == "uci") {
        Identify();
    } else if (command == "setoption") {
        SetOption(rest);
    } else if (command == "ucinewgame") {
        NewGame();
    } else if (command == "position") {
        SetPosition(rest);
    } else if (command == "go") {
        Go(rest);
    } else if (command == "debug" || command == "register") {
        // Nothing to debug or register.
    } else {
        Say(std::string("unknown command: ").append(line));
    }
}

void UciFrontEnd::SetOption(std::string_view rest) {
    const std::vector<std::string_view> words = SplitWords(rest);
    if (words.empty() || words[0] != "name") {
        Say(std::string("refused setoption: no name in \"").append(rest).append("\""));
        return;
    }
    std::string name, value;
    bool inValue = false;
    bool hasValue = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!inValue && words[i] == "value") {
            inValue = true;
            hasValue = true;
            continue;
        }
        std::string& target = inValue ? value : name;
        if (!target.empty()) target += ' ';
        target.append(words[i]);
    }

    (void)hasValue;
    const OptionResult result = engine_.SetOption(name, value);
    if (!result.message.empty()) Say(result.message);
    // Without its table the engine cannot go on.
    if (result.status == OptionResult::Status::Fatal) quit_ = true;
}

void UciFrontEnd::NewGame() { engine_.NewGame(); }

void UciFrontEnd::SetPosition(std::string_view rest) {
    const std::vector<std::string_view> words = SplitWords(rest);
    const std::string line(rest);
    if (words.empty() || (words[0] != "startpos" && words[0] != "fen")) {
        Say("refused position: expected startpos or fen");
        return;
    }
    std::size_t next = 1;
    // The whole command is tried on a game of its own first: a refused
    // position or move leaves the current game as it is.
    Game& trial = trial_;
    trial.SetKeyTableSize(settings_.HashEntries);
    // A new game first: its boards get their frame of border cells.
    trial.NewGame();
    if (words[0] == "fen") {
        std::string fen;
        while (next < words.size() && words[next] != "moves") {
            if (!fen.empty()) fen += ' ';
            fen.append(words[next]);
            ++next;
        }
        if (const std::string_view fault = FenFormFault(fen); !fault.empty()) {
            Say("refused position: malformed FEN (" + std::string(fault) + "): " + fen);
            return;
        }
        if (!trial.SetUpPosition(fen)) {
            Say("refused position: not a playable position: " + fen);
            return;
        }
    }
    if (next < words.size()) {
        if (words[next] != "moves") {
            Say(std::string("refused position: unexpected ").append(words[next]));
            return;
        }
        for (std::size_t i = next + 1; i < words.size(); ++i) {
            const bool ok = trial.position().topToMove() ? PlayUciMove<Side::Top>(trial, words[i])
                                                         : PlayUciMove<Side::Bottom>(trial, words[i]);
            if (!ok) {
                Say(std::string("refused position: illegal move ").append(words[i]));
                return;
            }
        }
    }
    // The engine thinks for the side to move: turn the board when that is the
    // other side.
    if (!trial.position().topToMove()) trial.Turn();
    game_.position() = trial.position();
    game_.SetMoveCounts(trial.EngineMoveCount(), trial.OpponentMoveCount());
    // The book knows only games from the initial position.
    engine_.PositionSetUp(words[0] == "startpos");
}

void UciFrontEnd::Go(std::string_view rest) {
    const std::vector<std::string_view> words = SplitWords(rest);
    Position& pos = game_.position();
    // The engine thinks for the side to move: turn the board when that is the
    // other side (after "ucinewgame" without a position, for one).
    if (!pos.topToMove()) game_.Turn();
    // The engine's own clock and increment are the side to move's.
    const bool engineWhite = pos.SideToMove == 0;
    SearchLimits limits;
    std::optional<std::int64_t> whiteIncrement, blackIncrement, depth, nodes;
    std::vector<MovePair> searchMoves;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view w = words[i];
        auto number = [&](std::optional<std::int64_t>& into) {
            if (i + 1 < words.size()) into = WholeNumber(words[i + 1]);
            if (!into) Say(std::string("ignored go parameter without a number: ").append(w));
            ++i;
        };
        if (w == "wtime") number(engineWhite ? limits.clock : limits.otherClock);
        else if (w == "btime") number(engineWhite ? limits.otherClock : limits.clock);
        else if (w == "winc") number(whiteIncrement);
        else if (w == "binc") number(blackIncrement);
        else if (w == "movestogo") number(limits.movesToGo);
        else if (w == "movetime") number(limits.moveTime);
        else if (w == "depth") number(limits.depth);
        else if (w == "nodes") number(nodes);
        else if (w == "mate") { std::optional<std::int64_t> ignored; number(ignored); }
        else if (w == "infinite") limits.infinite = true;
        else if (w == "ponder") limits.ponder = true;
        else if (w == "searchmoves") {
            while (i + 1 < words.size() && IsCoordinateMoveText(words[i + 1]) && words[i + 1].size() <= 5) {
                searchMoves.push_back(ParseCoordinateMove(pos, words[i + 1]));
                ++i;
            }
        } else {
            Say(std::string("ignored go parameter: ").append(w));
        }
    }
    limits.increment = (engineWhite ? whiteIncrement : blackIncrement).value_or(0);
    // "nodes 0" is no limit at all.
    limits.nodes = nodes && *nodes > 0 ? static_cast<std::uint64_t>(*nodes) : 0;

    const TimeControl time = TimeControlFor(limits);
    infinite_ = limits.infinite || !limits.Limited();
    infiniteAfterPonderHit_ = infinite_;
    pondering_ = limits.ponder;
    afterPonderHit_ = time;
    time_ = time;
    if (pondering_ || infinite_) {
        time_.ClockReceived = false;
        time_.MoveTimeTarget = UnlimitedMoveTime;
    }

    // A new orientation makes the table's moves meaningless.
    if (searchedBefore_ && searchedFlipped_ != pos.Flipped) hash_.clear();
    searchedBefore_ = true;
    searchedFlipped_ = pos.Flipped;

    if (settings_.MultiPV > 1 && settings_.Search == SearchKind::Classic)
        Say("MultiPV " + std::to_string(settings_.MultiPV) + " applies to the strong search; the classic search shows one line");

    hasPonderMove_ = false;
    searching_ = true;
    searchOver_ = false;
    // The book answers timed play only (an analysis searches), and it knows
    // nothing of a restricted choice: with searchmoves the engine searches.
    const bool consultBook = engine_.ownBook && limits.Timed() && searchMoves.empty();
    // A search that runs until it is stopped analyses, at full strength; any
    // other chooses a move to play (a ponder too) within the strength limit.
    const TurnPurpose purpose = infinite_ && !pondering_ ? TurnPurpose::Analysis : TurnPurpose::Play;
    switch (engine_.BeginTurn(consultBook, purpose, limits.nodes)) {
    case TurnStart::BookMove: {
        const LineMove move = driver_.BestMove();
        Say("book move " + MoveText(move.from, move.to, TopQueen, false));
        return;
    }
    case TurnStart::NoLegalMove:
        // Mate or stalemate.
        console_.writeLine("bestmove 0000");
        searching_ = false;
        driver_.EndTurn(true);  // nothing was searched
        return;
    case TurnStart::Search:
        break;
    }
    if (!searchMoves.empty()) driver_.RestrictRootMoves(searchMoves.data(), static_cast<int>(searchMoves.size()));
}

void UciFrontEnd::PonderHit() {
    if (!searching_ || !pondering_) return;
    pondering_ = false;
    // The real time control; a "go ponder" without a limit goes on until
    // "stop".  The classic search counts it from the "go" that started the
    // ponder.  The strong search, which read the ponder's endless time
    // control once, budgets afresh from now: the engine's clock starts now.
    infinite_ = infiniteAfterPonderHit_;
    time_ = afterPonderHit_;
    if (!infinite_) driver_.RestartBudget();
    if (searchOver_ && !infinite_) FinishSearch();
}

// ---------------------------------------------------------------------------
// Searching

void UciFrontEnd::SearchStep() {
    // The moves to go count down in each "go": no count of moves played.
    const bool over = engine_.Step(time_, 0);
    if (!over) return;
    // Under "infinite" and while pondering the answer waits for the GUI.
    if (infinite_ || pondering_)
        searchOver_ = true;
    else
        FinishSearch();
}

void UciFrontEnd::FinishSearch() {
    const LineMove best = driver_.BestMove();
    const Position& pos = game_.position();
    const bool promotes = pos.GameBoard[best.from] == TopPawn && SideTraits<Side::Top>::OnPromotionRow(best.to);
    std::string answer = "bestmove " + MoveText(best.from, best.to, best.promotion, promotes);
    const bool ponderFollowsBest = ponderAfter_.from == best.from && ponderAfter_.to == best.to &&
                                   ponderAfter_.promotion == best.promotion;
    const bool bookMove = engine_.book.moveChosen;
    if (hasPonderMove_ && !bookMove && ponderFollowsBest) {
        const bool ponderPromotes = ponderMove_.promotion != 0;
        answer += " ponder " + MoveText(ponderMove_.from, ponderMove_.to, BottomQueen, ponderPromotes);
    }
    if (!bookMove) {
        // The whole search's count and time: the info lines before it show
        // the nodes up to the last change of the result, this line the turn's
        // total, the number the signature adds up (go depth D searches as
        // sd D does).
        console_.writeLine("info" + SearchFigures(driver_.Summary().nodes, driver_.Elapsed()));
    }
    console_.writeLine(answer);
    engine_.EndTurn();
    searching_ = false;
    searchOver_ = false;
    pondering_ = false;
    infinite_ = false;
}

std::string UciFrontEnd::SearchFigures(std::uint64_t nodes, std::int64_t elapsed) const {
    const std::uint64_t nps = elapsed > 0 ? nodes * 100 / static_cast<std::uint64_t>(elapsed) : 0;
    return " nodes " + std::to_string(nodes) + " nps " + std::to_string(nps) + " time " + std::to_string(elapsed * 10) +
           " hashfull " +
           std::to_string(settings_.Search == SearchKind::Strong ? driver_.StrongHashFull() : HashFull(hash_));
}

std::string UciFrontEnd::MoveText(Square from, Square to, std::uint8_t promotion, bool pawnPromotes) const {
    std::string text(MoveToText(game_.position(), from, to).view());
    if (pawnPromotes) {
        char letter = 'q';
        if (promotion == TopKnight || promotion == BottomKnight) letter = 'n';
        if (promotion == TopBishop || promotion == BottomBishop) letter = 'b';
        if (promotion == TopRook || promotion == BottomRook) letter = 'r';
        text += letter;
    }
    return text;
}

void UciFrontEnd::ReportIteration(const IterationRecord& r) {
    Position& pos = game_.position();
    std::string line = "info depth " + std::to_string(r.depth) + " seldepth " +
                       std::to_string(driver_.Summary().maxPly);
    if (r.multiPV > 0) line += " multipv " + std::to_string(r.multiPV);
    const int score = r.score == -1 ? 0 : r.score;
    if (!r.failedHigh && !r.failedLow && IsMateScore(score)) {
        line += " score mate " + std::to_string(MateInMoves(score));
    } else {
        line += " score cp " + std::to_string(score);
        if (r.failedHigh) line += " lowerbound";
        if (r.failedLow) line += " upperbound";
    }
    line += SearchFigures(r.nodes, r.elapsed) + " pv";

    // The moves in UCI coordinates; a pawn reaching the last row names its piece.
    // The expected line can end with a move that leaves its side's king
    // attacked (a mated king's step, the search refuting it by taking the
    // king); a GUI wants legal moves only, so the line stops before such a move.
    ScratchLine replay(pos);
    auto append = [&](const LineMove& m, bool& promotes) {
        const PieceCode piece = pos.SearchBoard[m.from];
        promotes = (piece == TopPawn && SideTraits<Side::Top>::OnPromotionRow(m.to)) ||
                   (piece == BottomPawn && SideTraits<Side::Bottom>::OnPromotionRow(m.to));
        const std::string text = MoveText(m.from, m.to, m.promotion, promotes);
        replay.Play(m.from, m.to, m.promotion);
        if (IsTopPiece[piece] ? TopKingInCheck(pos.SearchBoard) : BottomKingInCheck(pos.SearchBoard)) return false;
        line += ' ' + text;
        return true;
    };
    bool promotes = false;
    append(r.best, promotes);
    // The ponder move follows the best line alone.
    const bool bestLine = r.multiPV <= 1;
    if (bestLine) hasPonderMove_ = false;
    for (int k = 0; k < r.lineLength; ++k) {
        const LineMove& m = r.line[static_cast<std::size_t>(k)];
        if (!append(m, promotes)) break;
        if (k == 0 && bestLine) {
            hasPonderMove_ = true;
            ponderMove_ = LineMove{m.from, m.to, static_cast<std::uint8_t>(promotes ? BottomQueen : 0)};
            ponderAfter_ = r.best;
        }
    }
    console_.writeLine(line);
}

}  // namespace tarvolen
