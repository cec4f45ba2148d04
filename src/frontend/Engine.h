// The engine: every subsystem's state composed into one object, with the
// front end's spine (start-up, the three-stage main loop, shut-down) and the
// command interpreter.  main() builds one Engine on the real console, clock
// and random generator; tests build fresh ones on scripted ones.
#pragma once

#include <cstdint>

#include "eval/EvalState.h"
#include "frontend/Output.h"
#include "frontend/Settings.h"
#include "hash/HashTable.h"
#include "position/GameEnd.h"
#include "position/Position.h"
#include "position/Side.h"
#include "runtime/Clock.h"
#include "runtime/Console.h"
#include "runtime/Files.h"
#include "runtime/Random.h"
#include "runtime/Text.h"
#include "search/Search.h"
#include "search/SearchState.h"
#include "search/ThinkingOutput.h"
#include "search/TimeManagement.h"

namespace tarvolen {

inline constexpr std::string_view ConfigFileName = "TConfig.txt";
inline constexpr std::string_view BookFileName = "Tarvolen.bk";

// Flags and counters of the front end.
struct FrontEndState {
    std::uint8_t ConsoleMode = 1;    // 1 a person at the console, 0 xboard/WinBoard
    std::uint8_t ForceMode = 0;      // the engine does not think; both colours come from input
    std::uint8_t QuitRequested = 0;  // leave the main loop after this pass
    std::int16_t EngineMoveCount = 0;
    std::int16_t OpponentMoveCount = 0;
    std::uint8_t BookAvailable = 0;
    std::uint8_t BookMoveChosen = 0;
    std::uint8_t OutOfBook = 0;
    MoveText HintMove{"none"};
    ShortText InputLine;
    std::int64_t TurnClock = 0;  // clock reading when the engine's turn began
    std::int64_t Elapsed = 0;    // hundredths since TurnClock
};

// Which colour a typed move is for.
enum class Mover { Engine, Opponent };

class Engine final : public SearchReporter {
public:
    Engine(Console& console, Clock& clock, Random& random, TextFiles files = TextFiles());
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Start-up, main loop and shut-down; returns the process exit code.
    int Run();

    // --- the pieces of Run, usable one by one -----------------------------
    bool StartUp();  // false when the program cannot go on (tables not allocated)
    void MainLoopPass();
    void ShutDown();

    void StartNewGame();
    void ReadConfiguration();
    bool PrepareTables();  // hash-size messages and allocation
    void CheckBookFile();

    // Reads one line into InputLine.  False when there is no line: at the end
    // of input QuitRequested is set; on a read error the program must stop.
    bool ReadInputLine();
    void InterpretLine();
    bool InputIsCoordinateMove() const;
    void TryUserMove(Mover mover);
    void EngineStage();

    // The engine's turn: root preparation, one search slice and its checkpoint.
    bool PrepareRoot();  // false when the engine has no legal move
    void Checkpoint();
    void SpeedLimitWait();
    // The opening book (Book.cpp): sets BookMoveChosen and, with a book move,
    // puts it into slot 0 of ply 1 as the best move.
    void LookUpBook();
    void DelayBookMove();  // the human setting's pause before a book move
    void PrintThinkingHeader();
    void PrintThinkingLine() override;
    void PrintSearchStatistics();
    bool ShouldResign() const;
    void PlayEngineMove();

    void TurnBoard();
    void ShowBoard();
    void LogBoard();
    void StartTurnClock();
    void MeasureElapsed();

    // --- state ---------------------------------------------------------------
    Console& console;
    Clock& clock;
    Random& random;
    TextFiles files;
    Settings settings;
    Output out;
    FrontEndState front;
    TimeControl time;
    Position pos;
    SearchState search;
    HashTable hash;
    EvalState eval;
    ThinkingState thinking;
    SearchContext searchContext;

    bool inputFailed = false;  // standard input reported an error

private:
    void SetBoard();
    void ReadClock();
    void SetLevel();
    void SetSearchDepth();
    void SetSearchTime();
    void PrintHelp();
    void ApplyConfigurationLine(const ShortText& line);

    template <Side S>
    void TryUserMoveFor();
public:
    // Plays the move already made at ply 1 of the search board on the game
    // position (counters, history, record, end-of-game test).
    template <Side S>
    void PlayMoveOnGame(Square from, Square to);
    // Writes the repetition-history entry at HalfmoveClock for the position on
    // the search board.
    void RecordPosition(std::uint8_t keySide, std::uint8_t castle, std::uint8_t ep, std::uint8_t side);
    void RecordStartingPosition();
    template <Side Mover>
    void AnnounceGameEnd(const GameEndClaims& claims);
};

}  // namespace tarvolen
