#include "frontend/Engine.h"

#include "position/Attacks.h"
#include "position/Orientation.h"

namespace tarvolen {

Engine::Engine(Console& console, Clock& clock, Random& random, TextFiles files, const EngineParts& parts)
    : settings(parts.settings), game(parts.game), hash(parts.hash), eval(parts.eval), driver(parts.driver),
      out(console, files_, settings), console_(console), clock_(clock), random_(random), files_(std::move(files)) {
    driver.SetReporter(*this);
}

int Engine::Run() {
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

bool Engine::StartUp() {
    out.line("Tarvolen 2.0 chess engine by Rell Quon");
    out.line("");
    driver.StartTurnClock();
    ReadConfiguration();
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

void Engine::StartNewGame() {
    game.NewGame();
    driver.NewGame();
    time.ClockReceived = false;
    time.FixedDepth = 0;
    time.MoveTimeTarget = DefaultMoveTime;
    front.QuitRequested = false;
    front.ForceMode = false;
    front.OutOfBook = false;
    NoteBookState();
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

void Engine::MainLoopPass() {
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

void Engine::EngineStage() {
    if (!driver.TurnInProgress()) {
        // A new turn.
        driver.StartTurnClock();
        front.BookMoveChosen = false;
        driver.StartTurn();
        LookUpBook();
        if (!front.BookMoveChosen) {
            front.OutOfBook = true;
            if (!driver.PrepareRoot()) {
                // No legal move (the game is over): nothing to search or play.
                front.ForceMode = true;
                return;
            }
            PrintRootLine();
            PrintThinkingHeader();
        }
    }
    if (!front.BookMoveChosen) driver.RunSlice();
    Checkpoint();
}

void Engine::Checkpoint() {
    if (driver.Checkpoint(front.BookMoveChosen, time, game.EngineMoveCount())) {
        PrintSearchStatistics();
        PlayEngineMove();
    }
}

void Engine::PrintRootLine() {
    const int moves = driver.RootMoveCount();
    const std::int16_t score = driver.StaticRootScore();
    out.line(ShortText("Legal moves: ").appendNumber(moves).append("   Static score: ").appendNumber(score).view());
    out.log(ShortText("Legal moves: ").appendNumber(moves).view());
    out.log(ShortText("Static score: ").appendNumber(score).view());
}

bool Engine::ReadInputLine() {
    const ReadStatus status = console_.readLine(front.InputLine);
    if (status == ReadStatus::Line) return true;
    front.InputLine.clear();
    // End of input ends the program as "quit" does; a read error ends it at once.
    if (status == ReadStatus::Error) inputFailed_ = true;
    front.QuitRequested = true;
    return false;
}

bool Engine::InputIsCoordinateMove() const { return IsCoordinateMoveText(front.InputLine.view()); }

// ---------------------------------------------------------------------------
// Shut-down

void Engine::ShutDown() {
    out.line("Freeing hashtable memory..");
    hash.release();
    eval.Pawns.release();
    out.line("Done.");
}

// ---------------------------------------------------------------------------
// Orientation and clock

void Engine::TurnBoard() {
    game.Turn();
    // The table's entries describe positions in the old orientation.
    hash.clear();
}

}  // namespace tarvolen
