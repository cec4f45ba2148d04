#include "frontend/XboardFrontEnd.h"

#include <algorithm>

#include "position/Attacks.h"
#include "position/Orientation.h"

namespace tarvolen {

XboardFrontEnd::XboardFrontEnd(Console& console, Clock& clock, Engine& engine)
    : core(engine), settings(engine.settings), game(engine.game), hash(engine.hash), eval(engine.eval),
      driver(engine.driver), out(console, files_, settings), console_(console), clock_(clock), random_(engine.random),
      files_(engine.files()) {
    driver.SetReporter(*this);
    driver.SetInterrupt(*this);
}

int XboardFrontEnd::Run() {
    if (!StartUp()) return 1;
    while (front.QuitRequested == 0) MainLoopPass();
    if (inputFailed_) {
        out.error("Tarvolen: error reading standard input");
        return 1;
    }
    // Under UCI nothing but protocol lines may follow: no shut-down texts.
    if (front.UciRequested) return 0;
    ShutDown();
    return 0;
}

// ---------------------------------------------------------------------------
// Start-up

bool XboardFrontEnd::StartUp() {
    out.line("Tarvolen 2.0 chess engine by Rell Quon");
    out.line("");
    driver.StartTurnClock();
    ReadConfiguration();
    ApplyCommandLineSearch();
    if (!PrepareTables()) return false;
    front.ConsoleMode = 1;
    front.ForceMode = 0;
    front.QuitRequested = 0;
    // The constant tables of generation, evaluation and the position keys are
    // compile-time constants: nothing left to build here.
    out.line("Done");
    CheckBookFile();
    out.line("");
    out.line("Type :");
    out.line("huh [enter] ,to get a short list of commands.");
    out.line("");
    StartNewGame();
    return true;
}

// ---------------------------------------------------------------------------
// A new game

void XboardFrontEnd::StartNewGame() {
    core.NewGame();
    time.ClockReceived = false;
    time.FixedDepth = 0;
    time.MoveTimeTarget = DefaultMoveTime;
    front.QuitRequested = false;
    front.ForceMode = false;
    front.HintMove.assign("none");

    out.line("Starting new game");
    out.log("Starting new game");
    if (front.ConsoleMode == 1) {
        ShowBoard();
        LogBoard();
    }
    out.line("Ready to play! Goodluck");
    out.line("");
    out.log("Ready to play! Goodluck");
    if (settings.Kibitz != KibitzMode::Off)
        out.line("tellics kibitz Tarvolen 2.0 by Rell Quon, is ready to play! Goodluck");
}

// ---------------------------------------------------------------------------
// The main loop

void XboardFrontEnd::MainLoopPass() {
    if (front.Analyzing) {
        AnalysisPass();
        return;
    }
    // A ponder goes on with the expected reply on the board.
    if (pondering_) {
        PonderPass();
        return;
    }
    // A: the engine's turn (B follows it only when the engine's colour is to move).
    if (game.position().topToMove()) {
        if (front.ForceMode == 0) EngineStage();
        // B: forced input, moves of the engine's colour.
        if (front.ForceMode == 1) {
            if (ReadInputLine()) {
                InterpretLine();
                if (InputIsCoordinateMove()) TryUserMove(Mover::Engine);
            }
        }
    }
    // C: the opponent's turn (the engine may ponder on it).
    if (!game.position().topToMove() && !front.QuitRequested && PonderPossible()) {
        PonderPass();
        return;
    }
    if (!game.position().topToMove() && !front.QuitRequested) {
        if (ReadInputLine()) {
            InterpretLine();
            if (InputIsCoordinateMove()) TryUserMove(Mover::Opponent);
        }
    }
}

void XboardFrontEnd::EngineStage() {
    if (!driver.TurnInProgress()) {
        // A new turn.
        switch (core.BeginTurn(true)) {
        case TurnStart::BookMove:
            AnnounceBookMove(MovePair{driver.BestMove().from, driver.BestMove().to});
            break;
        case TurnStart::NoLegalMove:
            // The game is over: nothing to search or play.
            front.ForceMode = true;
            return;
        case TurnStart::Search:
            PrintRootLine();
            PrintThinkingHeader();
            break;
        }
    }
    Checkpoint();
}

void XboardFrontEnd::Checkpoint() {
    bool over = core.Step(time, game.EngineMoveCount());
    if (!over && ReadsWhileThinking()) {
        // "?": move now.  Every other line waits for the move.
        ReadWaitingLines();
        over = TakeFromInbox("?");
    }
    if (over) {
        PrintSearchStatistics();
        PlayEngineMove();
    }
}

void XboardFrontEnd::PrintRootLine() {
    const int moves = driver.RootMoveCount();
    const std::int16_t score = driver.StaticRootScore();
    out.line(ShortText("Legal moves: ").appendNumber(moves).append("   Static score: ").appendNumber(score).view());
    out.log(ShortText("Legal moves: ").appendNumber(moves).view());
    out.log(ShortText("Static score: ").appendNumber(score).view());
}

bool XboardFrontEnd::ReadInputLine() {
    if (!front.Inbox.empty()) {
        front.InputLine = front.Inbox.front();
        front.Inbox.pop_front();
    } else {
        const ReadStatus status = inputEnd_ ? *inputEnd_ : console_.readLine(front.InputLine);
        if (status != ReadStatus::Line) {
            front.InputLine.clear();
            // End of input ends the program as "quit" does; a read error ends it at once.
            if (status == ReadStatus::Error) inputFailed_ = true;
            front.QuitRequested = true;
            return false;
        }
    }
    // The strong search's xboard mode takes a move named "usermove e2e4" as
    // the bare move.
    constexpr std::string_view userMove = "usermove ";
    if (ReadsWhileThinking() && front.InputLine.view().starts_with(userMove)) {
        const std::string move(front.InputLine.view().substr(userMove.size()));
        front.InputLine.assign(move);
    }
    return true;
}

bool XboardFrontEnd::InputIsCoordinateMove() const { return IsCoordinateMoveText(front.InputLine.view()); }

// ---------------------------------------------------------------------------
// Input while the engine thinks (the strong search)

bool XboardFrontEnd::InterruptRequested() {
    // The waiting lines are read now; the search hands control back only for
    // what must be done at once (an interrupted iteration is searched again,
    // so lines that wait for the move do not interrupt): "?" during the
    // engine's turn, any line during analysis or a ponder.
    if (!ReadsWhileThinking()) return false;
    ReadWaitingLines();
    if (front.Analyzing || pondering_) return !front.Inbox.empty() || inputEnd_.has_value();
    return std::find_if(front.Inbox.begin(), front.Inbox.end(), [](const ShortText& l) { return l.view() == "?"; }) !=
           front.Inbox.end();
}

void XboardFrontEnd::ReadWaitingLines() {
    while (!inputEnd_ && console_.lineWaiting()) {
        ShortText line;
        const ReadStatus status = console_.readLine(line);
        if (status != ReadStatus::Line) {
            inputEnd_ = status;
            return;
        }
        front.Inbox.push_back(line);
    }
}

bool XboardFrontEnd::TakeFromInbox(std::string_view command) {
    for (auto it = front.Inbox.begin(); it != front.Inbox.end(); ++it) {
        if (it->view() == command) {
            front.Inbox.erase(it);
            return true;
        }
    }
    return false;
}

void XboardFrontEnd::AbandonTurn() {
    // Nothing was played: the table does not age.
    if (driver.TurnInProgress() || core.book.moveChosen) driver.EndTurn(true);
    analysisStarted_ = false;
    analysisOver_ = false;
}

// ---------------------------------------------------------------------------
// Pondering

bool XboardFrontEnd::PonderPossible() const {
    return pondering_ || (ReadsWhileThinking() && front.PonderOn && !ponderTried_ && !front.ConsoleMode &&
                          !front.ForceMode && !front.Analyzing && !(front.HintMove == "none"));
}

bool XboardFrontEnd::LineAfterEndlessStep() {
    if (analysisOver_) return true;
    // A search without a limit of time or depth.
    TimeControl endless;
    endless.MoveTimeTarget = UnlimitedMoveTime;
    if (core.Step(endless, 0)) analysisOver_ = true;
    ReadWaitingLines();
    return !front.Inbox.empty() || inputEnd_ || analysisOver_;
}

void XboardFrontEnd::PonderPass() {
    if (!pondering_ && !StartPonder()) return;
    if (!LineAfterEndlessStep()) return;
    // The ponder ends with the next line, unless the line leaves the game
    // and the search as they are.
    if (!ReadInputLine()) {
        EndPonder(ShortText());
        return;
    }
    static constexpr std::string_view harmless[] = {"time", "otim", "ping", "post", "nopost", "hard", "hint",
                                                    "computer", "name", "rating", "accepted", "rejected", "protover"};
    const std::string_view text = front.InputLine.view();
    const std::string_view word = text.substr(0, text.find(' '));
    for (std::string_view command : harmless) {
        if (word == command) {
            InterpretLine();
            return;
        }
    }
    const ShortText line = front.InputLine;
    EndPonder(line);
}

bool XboardFrontEnd::StartPonder() {
    ponderTried_ = true;
    Position& pos = game.position();
    if (!IsCoordinateMoveText(front.HintMove.view())) return false;
    const MovePair move = ParseCoordinateMove(pos, front.HintMove.view());
    const int slot = game.FindLegalMove<Side::Bottom>(move.from, move.to, 1);
    if (slot < 0) return false;
    const GameEndClaims claims = game.PlayMove<Side::Bottom>(move.from, move.to, pos.Moves.promotion(slot, 1));
    if (claims.any() || core.BeginTurn(false) == TurnStart::NoLegalMove) {
        game.TakeBack(1);
        return false;
    }
    pondering_ = true;
    analysisOver_ = false;
    ponderMove_ = move;
    PrintRootLine();
    PrintThinkingHeader();
    return true;
}

void XboardFrontEnd::EndPonder(const ShortText& line) {
    pondering_ = false;
    analysisOver_ = false;
    // The expected reply comes off the board first: the line is handled on
    // the game as the opponent left it.
    game.TakeBack(1);
    const std::string_view text = line.view();
    // The same squares, and a queen if it promotes (the expected reply is
    // pondered with a queen).
    const bool expected = IsCoordinateMoveText(text) && (text.size() == 4 || text.back() == 'q') &&
                          ParseCoordinateMove(game.position(), text) == ponderMove_;
    front.InputLine = line;
    if (!expected) {
        // Another move, or a command that changes the game or the search:
        // the ponder is dropped and the line handled as usual.
        if (driver.TurnInProgress()) driver.EndTurn(true);
        if (line.empty()) return;  // the end of input
        InterpretLine();
        if (InputIsCoordinateMove()) TryUserMove(Mover::Opponent);
        return;
    }
    // The expected move: played again as the opponent's and announced as any
    // move is; the ponder goes on as the engine's turn, its clock starting
    // now.
    InterpretLine();
    TryUserMove(Mover::Opponent);
    if (front.ForceMode || !game.position().topToMove()) {
        // The move ended the game: nothing to play.
        if (driver.TurnInProgress()) driver.EndTurn(true);
        return;
    }
    driver.RefreshRootList();
    driver.RestartBudget();
}

// ---------------------------------------------------------------------------
// Analysis

void XboardFrontEnd::AnalysisPass() {
    if (!analysisStarted_) StartAnalysis();
    if (!LineAfterEndlessStep()) return;
    // A line waits, or the search is over and waits for one.
    if (!ReadInputLine()) {
        AbandonTurn();
        return;
    }
    HandleAnalysisLine();
}

void XboardFrontEnd::StartAnalysis() {
    analysisStarted_ = true;
    analysisOver_ = false;
    // The search thinks for the top side: turn the board to the side to move.
    if (!game.position().topToMove()) core.TurnBoard();
    analysisNoMove_ = core.BeginTurn(false, TurnPurpose::Analysis) == TurnStart::NoLegalMove;
    if (analysisNoMove_) {
        // Mate or stalemate: nothing to search until the position changes.
        analysisOver_ = true;
        return;
    }
    PrintRootLine();
    PrintThinkingHeader();
}

void XboardFrontEnd::HandleAnalysisLine() {
    const std::string_view text = front.InputLine.view();
    if (text == ".") {
        PrintAnalysisStatus();
        return;
    }
    if (text == "exit") {
        AbandonTurn();
        front.Analyzing = false;
        front.ForceMode = true;
        return;
    }
    if (text == "quit") {
        AbandonTurn();
        front.QuitRequested = true;
        return;
    }
    if (InputIsCoordinateMove()) {
        // A move for the side to move, made on the analysed position; a
        // refused one leaves it as it was.
        AbandonTurn();
        InterpretLine();
        TryUserMove(game.position().topToMove() ? Mover::Engine : Mover::Opponent);
        return;
    }
    static constexpr std::string_view restarts[] = {"new", "undo", "remove", "analyze", "xboard", "uci"};
    bool restart = text.starts_with("setboard ");
    for (std::string_view command : restarts) restart = restart || text == command;
    if (restart) AbandonTurn();
    InterpretLine();
    // "new" plays on; analysis mode stays until "exit".
    front.ForceMode = true;
}

void XboardFrontEnd::PrintAnalysisStatus() {
    // stat01: time in hundredths, nodes, the iteration's depth, the root
    // moves left to search in it and all of them.
    driver.MeasureElapsed();
    if (analysisNoMove_) {
        // Mate or stalemate on the board: nothing searched.
        out.line("stat01: 0 0 0 0 0");
        return;
    }
    const TurnSummary search = driver.Summary();
    const int total = driver.RootMoveCount();
    out.line(ShortText("stat01: ")
                 .appendNumber(driver.Elapsed())
                 .append(' ')
                 .appendNumber(static_cast<std::int64_t>(search.nodes))
                 .append(' ')
                 .appendNumber(search.iterationDepth)
                 .append(' ')
                 .appendNumber(driver.RootMovesLeft())
                 .append(' ')
                 .appendNumber(total)
                 .view());
}

// ---------------------------------------------------------------------------
// Shut-down

void XboardFrontEnd::ShutDown() {
    out.line("Freeing hashtable memory..");
    hash.release();
    eval.Pawns.release();
    out.line("Done.");
}

// ---------------------------------------------------------------------------
// Orientation and clock

void XboardFrontEnd::TurnBoard() { core.TurnBoard(); }

}  // namespace tarvolen
