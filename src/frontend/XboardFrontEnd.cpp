#include "frontend/XboardFrontEnd.h"

#include "position/Attacks.h"
#include "position/Orientation.h"

namespace tarvolen {

XboardFrontEnd::XboardFrontEnd(Console& console, Clock& clock, Engine& engine)
    : core(engine), settings(engine.settings), game(engine.game), hash(engine.hash), eval(engine.eval),
      driver(engine.driver), out(console, files_, settings), console_(console), clock_(clock), random_(engine.random),
      files_(engine.files()) {
    driver.SetReporter(*this);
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
    // C: the opponent's turn.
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
    if (core.Step(time, game.EngineMoveCount())) {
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
    const ReadStatus status = console_.readLine(front.InputLine);
    if (status == ReadStatus::Line) return true;
    front.InputLine.clear();
    // End of input ends the program as "quit" does; a read error ends it at once.
    if (status == ReadStatus::Error) inputFailed_ = true;
    front.QuitRequested = true;
    return false;
}

bool XboardFrontEnd::InputIsCoordinateMove() const { return IsCoordinateMoveText(front.InputLine.view()); }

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
