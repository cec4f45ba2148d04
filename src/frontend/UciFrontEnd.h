// The UCI front end: the engine speaking the Universal Chess Interface.  The
// console/xboard front end hands over to it when it reads "uci"; from then on
// only protocol lines reach standard output.  Between the search's slices it
// reads the commands that are waiting, so "stop", "isready" and "ponderhit"
// are answered while the engine thinks.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/Engine.h"
#include "position/Game.h"
#include "position/Position.h"
#include "runtime/Clock.h"
#include "runtime/Console.h"
#include "runtime/Files.h"
#include "runtime/Random.h"
#include "search/SearchReport.h"
#include "search/TimeControl.h"

namespace tarvolen {

class UciFrontEnd final : public SearchReporter, private SearchInterrupt {
public:
    UciFrontEnd(Console& console, Engine& engine);
    UciFrontEnd(const UciFrontEnd&) = delete;
    UciFrontEnd& operator=(const UciFrontEnd&) = delete;

    // The answer to "uci", then commands until "quit" or the end of input.
    // Returns the process exit code.
    int Run();

    // One command line, at once (the run loop keeps the order of lines that
    // arrive during a search).
    void Handle(const std::string& line);
    bool QuitRequested() const { return quit_; }
    bool Searching() const { return searching_; }
    // One slice of the running search and its checkpoint; prints bestmove
    // when the search is over.
    void SearchStep();

    void ReportIteration(const IterationRecord& record) override;

private:
    bool InterruptRequested() override;
    void Identify();
    // Reads the lines already waiting into the inbox, without blocking.
    void ReadWaitingLines();
    // Handles what the inbox holds and the engine can handle now.
    void HandleInbox();
    void EndOfInput(ReadStatus status);
    void SetOption(std::string_view rest);
    void SetPosition(std::string_view rest);
    void NewGame();
    void Go(std::string_view rest);
    void PonderHit();
    void FinishSearch();
    void Say(std::string_view text);  // "info string " and the text
    // " nodes N nps N time MS hashfull H" of a search; elapsed in hundredths.
    std::string SearchFigures(std::uint64_t nodes, std::int64_t elapsed) const;
    std::string MoveText(Square from, Square to, std::uint8_t promotion, bool pawnPromotes) const;

    Console& console_;
    Engine& engine_;
    Settings& settings_;
    Game& game_;
    HashTable& hash_;
    SearchDriver& driver_;
    // Where each "position" command is tried before it is taken: a refused
    // command leaves the game as it was.  Kept, so that the game's record is
    // not allocated anew for every command a GUI sends.
    Game trial_;

    bool quit_ = false;
    bool inputEnded_ = false;
    bool inputFailed_ = false;
    // Lines read and not yet handled, in their order.
    std::deque<std::string> inbox_;
    bool searching_ = false;
    bool searchOver_ = false;  // the search ended but the GUI has not said stop (infinite, ponder)
    bool infinite_ = false;
    bool infiniteAfterPonderHit_ = false;  // the pondering "go" had no limit of its own
    bool pondering_ = false;
    TimeControl time_;       // of the running search
    TimeControl afterPonderHit_;  // the real time control while pondering
    std::uint8_t searchedFlipped_ = 0;
    bool searchedBefore_ = false;
    // The expected reply of the last line shown, and the move it follows: the
    // search can change its best move without showing a line (a shallow
    // iteration's fail high) and then run out of time; that reply is then no
    // reply to the move played.
    LineMove ponderMove_;
    LineMove ponderAfter_;
    bool hasPonderMove_ = false;
};

}  // namespace tarvolen
