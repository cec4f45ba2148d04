#include "frontend/Engine.h"

#include "position/Attacks.h"
#include "position/Orientation.h"
#include "search/Search.h"
#include "search/TimeManagement.h"

namespace tarvolen {

Engine::Engine(Console& consoleIn, Clock& clockIn, Random& randomIn, TextFiles filesIn)
    : console(consoleIn), clock(clockIn), random(randomIn), files(std::move(filesIn)),
      out(console, files, settings),
      searchContext{pos, search, hash, eval, settings, *this} {}

int Engine::Run() {
    if (!StartUp()) return 1;
    while (front.QuitRequested == 0) MainLoopPass();
    if (inputFailed) {
        out.error("Tarvolen: error reading standard input");
        return 1;
    }
    ShutDown();
    return 0;
}

// ---------------------------------------------------------------------------
// Start-up

bool Engine::StartUp() {
    out.line("Tarvolen 2.0 chess engine by Rell Quon");
    out.line("");
    StartTurnClock();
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
    pos.GameBoard.fill(Border);
    pos.SearchBoard.fill(Border);
    pos.LineBoard.fill(Border);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            pos.GameBoard[SquareAt(row, column)] = Empty;
            pos.SearchBoard[SquareAt(row, column)] = Empty;
        }
    }

    for (int p = 0; p < PlyCount; ++p) {
        pos.LastMoveIndex[p] = NoMoves;
        search.SearchMoveIndex[p] = FreshNode;
        pos.CastleRights[p] = 33;
        pos.EpFile[p] = 10;
        pos.TopInCheck[p] = 0;
        pos.BottomInCheck[p] = 0;
        search.Killer1[p] = MovePair{1, 1};
        search.Killer2[p] = MovePair{1, 1};
        search.NullMoveMarker[p] = 0;
        search.ChildReturned[p] = 0;
        search.ExtendedHere[p] = 0;
        search.CheckingQuiescence[p] = 0;
    }
    pos.Moves.From.fill(21);
    pos.Moves.To.fill(21);
    pos.Moves.Promotion.fill(5);
    pos.SquareBackup.fill(Border);

    eval.Pawns.clear();

    pos.CastleRights[0] = 33;
    pos.Flipped = 0;
    pos.SideToMove = 0;

    static constexpr std::array<PieceCode, 8> topBackRow{4, 2, 3, 5, 6, 3, 2, 4};
    static constexpr std::array<PieceCode, 8> bottomBackRow{14, 12, 13, 15, 16, 13, 12, 14};
    for (int column = 0; column < 8; ++column) {
        pos.GameBoard[SquareAt(0, column)] = topBackRow[column];
        pos.GameBoard[SquareAt(1, column)] = TopPawn;
        pos.GameBoard[SquareAt(6, column)] = BottomPawn;
        pos.GameBoard[SquareAt(7, column)] = bottomBackRow[column];
    }

    pos.GameMoveCount = 0;
    front.OpponentMoveCount = 0;
    front.EngineMoveCount = 0;
    pos.HalfmoveClock = 0;
    search.NodeCount = 0;
    search.QuiescenceCount = 0;
    front.Elapsed = 0;

    hash.clear();

    search.MaxPlyReached = 0;
    time.ClockReceived = false;
    time.FixedDepth = 0;
    front.QuitRequested = 0;
    time.MoveTimeTarget = 500;

    front.ForceMode = 0;
    front.OutOfBook = 0;

    eval.VaryBonus.fill(0);
    if (settings.VaryMoves)
        for (auto& bonus : eval.VaryBonus) bonus = static_cast<std::int16_t>(static_cast<int>(random.below(3)) - 1);

    front.HintMove.assign("none");
    RecordStartingPosition();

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
    if (pos.topToMove()) {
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
    if (!pos.topToMove() && front.QuitRequested == 0) {
        if (ReadInputLine()) {
            InterpretLine();
            if (InputIsCoordinateMove()) TryUserMove(Mover::Opponent);
        }
    }
}

void Engine::EngineStage() {
    if (search.NodeCount == 0) {
        // A new turn.
        StartTurnClock();
        front.BookMoveChosen = 0;
        search.SpeedReference = 0;
        search.Score = 0;
        LookUpBook();
        if (front.BookMoveChosen == 0) {
            front.OutOfBook = 1;
            if (!PrepareRoot()) {
                // No legal move (the game is over): nothing to search or play.
                front.ForceMode = 1;
                return;
            }
            PrintThinkingHeader();
        }
    }
    if (front.BookMoveChosen == 0) {
        search.ReturnCounter = 0;
        search.ResumePly = 1;
        RunSearchSteps(searchContext);
    }
    Checkpoint();
}

void Engine::Checkpoint() {
    if (front.BookMoveChosen == 0) {
        SpeedLimitWait();
        if (search.RootFinished == 1) EndIteration(searchContext, time.FixedDepth, front.Elapsed);
        search.TimeLimit = ComputeTimeLimit(
            TimeLimitInputs{time, settings, front.EngineMoveCount, pos.TopInCheck[1], pos.LastMoveIndex[1]}, search);
    }
    MeasureElapsed();
    if (front.Elapsed > search.TimeLimit || search.IterationDepth > 40 || search.StopSearch == 1) {
        PrintSearchStatistics();
        PlayEngineMove();
    }
}

void Engine::SpeedLimitWait() {
    if (settings.SpeedLimitMode == 0 || search.NodeCount <= static_cast<std::uint64_t>(settings.SpeedLimit)) return;
    // At most one checkpoint a second: wait in short sleeps, not a busy loop.
    for (;;) {
        MeasureElapsed();
        if (front.Elapsed - search.SpeedReference >= 100) break;
        clock.pause(1);
    }
    search.SpeedReference = front.Elapsed;
}

bool Engine::ReadInputLine() {
    const ReadStatus status = console.readLine(front.InputLine);
    if (status == ReadStatus::Line) return true;
    front.InputLine.clear();
    // End of input ends the program as "quit" does; a read error ends it at once.
    if (status == ReadStatus::Error) inputFailed = true;
    front.QuitRequested = 1;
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
    TurnPosition(pos);
    std::swap(front.EngineMoveCount, front.OpponentMoveCount);
    // The table's entries describe positions in the old orientation.
    hash.clear();
}

void Engine::StartTurnClock() {
    front.TurnClock = clock.hundredths();
    front.Elapsed = 0;
}

void Engine::MeasureElapsed() { front.Elapsed = clock.hundredths() - front.TurnClock; }

}  // namespace tarvolen
