// The console and xboard front end: start-up, the three-stage main loop and
// shut-down, the command interpreter, the configuration file, the board
// display, the thinking output and the announcement of the engine's moves
// with resignation and kibitz lines.  It translates lines into calls of the
// engine (frontend/Engine.h), which keeps the game, the book, the options
// and the turn of thinking; main() builds the parts and wires them together.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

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
    // With the strong search: xboard's analysis mode (the engine searches
    // the position without end and plays nothing), and the lines read while
    // the engine thought, waiting for their turn, in their order.
    bool Analyzing = false;
    bool PonderOn = false;  // "hard": think on the opponent's time
    std::deque<ShortText> Inbox;
};

// Which colour a typed move is for.
enum class Mover { Engine, Opponent };

class XboardFrontEnd final : public SearchReporter, private SearchInterrupt {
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

    // With the strong search, input is read while the engine thinks: the
    // waiting lines go to the inbox as the search asks (InterruptRequested),
    // and those that must be seen to at once end its slice: "?" ends the
    // turn, any line an analysis or a ponder.
    bool ReadsWhileThinking() const { return settings.Search == SearchKind::Strong; }
    bool InterruptRequested() override;
    void ReadWaitingLines();
    bool TakeFromInbox(std::string_view command);

    // Analysis: the search of the position in force, restarted when the
    // position changes; "." shows its status, "exit" ends it.
    void AnalysisPass();
    void StartAnalysis();
    void HandleAnalysisLine();
    void PrintAnalysisStatus();
    // A turn ended without a move.
    void AbandonTurn();
    // One slice of an analysis or ponder (none once it ended by itself);
    // true when a line waits or the search waits for one.
    bool LineAfterEndlessStep();

    // Pondering ("hard", the strong search in xboard mode): after its move
    // the engine plays the reply it expects on the game, unannounced, and
    // searches; the opponent's move ends that: the expected one makes the
    // search the engine's turn, any other is played after the expected one
    // is taken back.
    bool PonderPossible() const;
    void PonderPass();
    bool StartPonder();
    void EndPonder(const ShortText& line);

    // Commands.
    void AnnounceFeatures();
    // Whether the interpreter knows the line's command word.
    bool KnownCommand() const;
    void SetXboardOption();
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
    // The end of input (or a read error) met while reading waiting lines:
    // it counts once the inbox is empty.
    std::optional<ReadStatus> inputEnd_;
    // The analysis in progress: started on the present position, and ended
    // by itself (a mate found, the deepest iteration done).
    bool analysisStarted_ = false;
    bool analysisOver_ = false;
    bool analysisNoMove_ = false;  // the analysed side has no legal move
    // Pondering: on the expected reply now, and tried once this turn of the
    // opponent (an abandoned ponder does not start again).
    bool pondering_ = false;
    bool ponderTried_ = false;
    MovePair ponderMove_ = NoMove;
};

}  // namespace tarvolen
