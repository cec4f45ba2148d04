// The search driver: one engine turn of thinking.  It prepares the root from
// the game position, runs the search in slices, ends iterations at the
// checkpoints between slices and decides when the turn is over; each change
// of the root result goes to the reporter as an iteration record.  The ply
// stack is its own; the position belongs to the game and the tables to the
// program.
#pragma once

#include <cstdint>

#include "eval/EvalState.h"
#include "hash/HashTable.h"
#include "position/Position.h"
#include "runtime/Clock.h"
#include "runtime/Random.h"
#include "search/Search.h"
#include "search/SearchOptions.h"
#include "search/SearchState.h"
#include "search/StrongSearch.h"
#include "search/TimeManagement.h"

namespace tarvolen {

// The deepest iteration a turn starts; the turn ends after it whatever the
// clock says.
inline constexpr std::uint8_t MaxIterationDepth = 40;

class SearchDriver final : private RootObserver, private StopPoll {
public:
    SearchDriver(Position& pos, HashTable& hash, EvalState& eval, const SearchOptions& options, Clock& clock,
                 Random& random);
    SearchDriver(const SearchDriver&) = delete;
    SearchDriver& operator=(const SearchDriver&) = delete;

    void SetReporter(SearchReporter& reporter) { reporter_ = &reporter; }
    // A front end that must answer commands while the engine thinks: the
    // strong search, which runs a whole iteration in one slice, asks it
    // now and then and hands control back when it says so.
    void SetInterrupt(SearchInterrupt& interrupt) { interrupt_ = &interrupt; }

    // A new game: the ply stack's killers and markers cleared, the turn
    // counters reset, both tables cleared, and the evaluation's random
    // variation drawn afresh when it is on.
    void NewGame();

    // After a takeback: the table and the killers speak of moves that are no
    // longer in the game, so both are forgotten (the pawn table, a pure
    // cache, and the game's random variation stay).
    void ForgetLine();

    // The turn clock: Elapsed is the hundredths since StartTurnClock as of
    // the last MeasureElapsed.
    void StartTurnClock();
    void MeasureElapsed();
    std::int64_t Elapsed() const { return elapsed_; }

    // A turn is in progress from the first slice until EndTurn.
    bool TurnInProgress() const { return s_.NodeCount != 0; }
    // The start of a turn, before the book is consulted.
    void StartTurn();
    // Sets up the root: the ply stack emptied, the game position on the
    // search board, the legal moves ordered, the root evaluated and the first
    // window set.  False when the engine has no legal move.
    bool PrepareRoot();
    int RootMoveCount() const { return pos_.LastMoveIndex[1] == NoMoves ? 0 : pos_.LastMoveIndex[1] + 1; }
    std::int16_t StaticRootScore() const { return s_.StaticRootScore; }

    // Keeps only the root moves among the count pairs of 'allowed', in their
    // order; when none of them is a root move the list stays whole.
    void RestrictRootMoves(const MovePair* allowed, int count);

    // A move from the book answers the turn: it becomes the best root move
    // and the turn ends at the next checkpoint.
    void ChooseBookMove(Square from, Square to);

    // One slice of the search, until the next checkpoint is due.
    void RunSlice();
    // The checkpoint after a slice (or a book move): the speed limitation's
    // wait, the end of a completed iteration, the time limit.  True when the
    // turn is over.
    bool Checkpoint(bool bookMove, const TimeControl& time, std::int16_t engineMoveCount);

    // The best root move found (the book's, after a book move).
    LineMove BestMove() const;

    // After the move is played: the table ages by one ply (not after a book
    // move, which searched nothing) and the turn's counters are reset.
    void EndTurn(bool bookMove);

    // The ply stack and the turn's counters, for the front end's statistics
    // and for tests.
    const SearchState& state() const { return s_; }
    SearchState& state() { return s_; }

private:
    bool StrongActive() const { return options_.Search == SearchKind::Strong; }
    // The strong search's question while it runs: the time limit, the
    // front end's interrupt, the speed limitation's pauses.
    bool StopNow() override;
    // The end of a complete iteration of the strong search: the stop rules,
    // then the next depth.
    void EndStrongIteration(const TimeControl& time);
    // Every ply's killers, markers and flags as at a new game.
    void ClearPlyStack();
    void RootResultChanged() override;
    void SpeedLimitWait();
    // Follows the best moves stored in the table from the position after the
    // best root move, as far as 'limit' plies from the root and while no
    // position would repeat a third time or reach the fifty-move limit.
    void ReadExpectedLine(IterationRecord& record, int limit, bool boundMark);

    Position& pos_;
    HashTable& hash_;
    EvalState& eval_;
    const SearchOptions& options_;
    Clock& clock_;
    Random& random_;
    SearchReporter* reporter_ = nullptr;
    SearchInterrupt* interrupt_ = nullptr;
    SearchState s_;
    SearchContext context_;
    StrongSearch strong_;
    // The time control and move count of this turn's last checkpoint; the
    // strong search keeps to the time limit only once it is known.
    const TimeControl* turnTime_ = nullptr;
    std::int16_t turnMoveCount_ = 0;
    bool turnTimeKnown_ = false;
    std::int64_t turnClock_ = 0;
    std::int64_t elapsed_ = 0;
};

}  // namespace tarvolen
