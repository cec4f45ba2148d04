// The console and xboard front end: start-up, the three-stage main loop and
// shut-down, the command interpreter, the configuration file, the board
// display, the thinking output and the announcement of the engine's moves
// with resignation and kibitz lines.  It translates lines into calls of the
// engine (frontend/Engine.h), which keeps the game, the book, the options
// and the turn of thinking; main() builds the parts and wires them together.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "eval/EvalState.h"
#include "frontend/Engine.h"
#include "frontend/Output.h"
#include "frontend/Settings.h"
#include "frontend/ThinkingOutput.h"
#include "hash/HashTable.h"
#include "position/Game.h"
#include "position/GameEnd.h"
#include "position/Side.h"
#include "runtime/Clock.h"
#include "runtime/Console.h"
#include "runtime/Files.h"
#include "runtime/Random.h"
#include "runtime/Text.h"
#include "search/SearchReport.h"
#include "search/SearchDriver.h"
#include "search/TimeControl.h"

namespace tarvolen {

// Flags of the front end.
struct FrontEndState {
    bool ConsoleMode = true;     // a person at the console; false under xboard/WinBoard
    bool ForceMode = false;      // the engine does not think; both colours come from input
    bool QuitRequested = false;  // leave the main loop after this pass
    bool UciRequested = false;   // "uci" arrived: the UCI front end takes over
    MoveText HintMove{"none"};
    ShortText InputLine;
};

// Which colour a typed move is for.
enum class Mover { Engine, Opponent };

class XboardFrontEnd final : public SearchReporter {
public:
    XboardFrontEnd(Console& console, Clock& clock, Engine& engine);
    XboardFrontEnd(const XboardFrontEnd&) = delete;
    XboardFrontEnd& operator=(const XboardFrontEnd&) = delete;

    // Start-up, main loop and shut-down; returns the process exit code.
    int Run();

    // --- the pieces of Run, usable one by one -----------------------------
    bool StartUp();  // false when the program cannot go on (tables not allocated)
    void MainLoopPass();
    void ShutDown();

    void StartNewGame();

    // Reads one line into InputLine.  False when there is no line: at the end
    // of input QuitRequested is set; on a read error the program must stop.
    bool ReadInputLine();
    void InterpretLine();
    bool InputIsCoordinateMove() const;
    void TryUserMove(Mover mover);
    void EngineStage();

    void TurnBoard();
    void ShowBoard();

    // The search's results, as thinking lines.
    void ReportIteration(const IterationRecord& record) override;

    // The opening book (Book.cpp): the engine's lookup, and the book move
    // announced when there is one.
    void LookUpBook();
    // Whether the engine gives the game up instead of playing its move.
    bool ShouldResign() const;
    // The end of the engine's turn: resignation or the move announced, kibitz
    // lines, and the move played on the game.
    void PlayEngineMove();

    // --- the parts and the front end's own state --------------------------
    Engine& core;
    Settings& settings;
    Game& game;
    HashTable& hash;
    EvalState& eval;
    SearchDriver& driver;

    FrontEndState front;
    // The search the command line chose (--search): applied at start-up
    // after the configuration file, so that it holds whatever the file says.
    std::optional<SearchKind> commandLineSearch;
    TimeControl time;
    ThinkingState thinking;
    Output out;

private:
    void ReadConfiguration();
    void ApplyConfigurationLine(const ShortText& line);
    void ApplyCommandLineSearch();
    bool PrepareTables();  // hash-size messages and allocation
    void CheckBookFile();

    void AnnounceBookMove(MovePair move);
    void DelayBookMove();  // the human setting's pause before a book move

    // The engine's turn: a slice and its checkpoint, the thinking output,
    // and the move played at the end.
    void Checkpoint();
    void PrintRootLine();
    void PrintThinkingHeader();
    void PrintSearchStatistics();
    void LogBoard();

    // Commands.
    void SetBoard();
    void ReadClock();
    void SetLevel();
    void SetSearchDepth();
    void SetSearchTime();
    // "memory N" and "cores N", for the strong search only.
    void SetStrongMemory();
    void SetStrongCores();
    // "undo" and "remove": the last one or two half-moves taken back.
    void TakeBack(int halfMoves);
    void PrintHelp();

    template <Side S>
    void TryUserMoveFor();
    template <Side Mover>
    void AnnounceGameEnd(const GameEndClaims& claims);

    Console& console_;
    Clock& clock_;
    Random& random_;
    TextFiles files_;  // the engine's, for the configuration file and the log
    bool inputFailed_ = false;  // standard input reported an error
};

}  // namespace tarvolen
