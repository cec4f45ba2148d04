// The search driver: one engine turn of thinking, whichever search thinks.
// It prepares the root from the game position, lets the chosen search run
// slice by slice, asks it at the checkpoints between slices whether the
// turn is over, and hands the front ends what they show and play.  The
// position belongs to the game and the tables to the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "eval/EvalState.h"
#include "hash/HashTable.h"
#include "position/Position.h"
#include "runtime/Clock.h"
#include "runtime/Random.h"
#include "search/SearchOptions.h"
#include "search/SearchReport.h"
#include "search/TimeControl.h"
#include "search/TurnSearch.h"
#include "search/TurnTimer.h"
#include "search/classic/ClassicSearch.h"
#include "search/strong/StrongSearch.h"

namespace tarvolen {

class SearchDriver final {
public:
    SearchDriver(Position& pos, HashTable& hash, EvalState& eval, const SearchOptions& options, Clock& clock,
                 Random& random);
    SearchDriver(const SearchDriver&) = delete;
    SearchDriver& operator=(const SearchDriver&) = delete;

    void SetReporter(SearchReporter& reporter);
    // A front end that must answer commands while the engine thinks: the
    // strong search, which runs a whole iteration in one slice, asks it
    // now and then and hands control back when it says so.
    void SetInterrupt(SearchInterrupt& interrupt) { strong_.SetInterrupt(&interrupt); }

    // A new game: what the searches learnt forgotten, the turn counters
    // reset, both tables cleared, and the evaluation's random variation
    // and the strength limit's seed drawn afresh when they are on.
    void NewGame();
    // The strength limit's seed of the evaluation's offsets drawn afresh
    // (eval/EvalNoise.h).
    void DrawNoiseSeed();

    // After a takeback: the table and the killers speak of moves that are no
    // longer in the game, so both are forgotten (the pawn table, a pure
    // cache, and the game's random variation stay).
    void ForgetLine();

    // Both searches' transposition tables emptied (a new position).
    void ClearTables();
    // The strong search's table: its size in megabytes (allocated at once;
    // on failure the table stays as it was), and how full it is.
    strong::TranspositionTable::Resized SetStrongTableMegabytes(std::size_t megabytes) {
        return strong_.SetTableMegabytes(megabytes);
    }
    std::size_t StrongTableMegabytes() const { return strong_.TableMegabytes(); }
    // The strong search's threads, 1 to strong::StrongSearch::MaxThreads;
    // false (and the old count kept) when a helper's memory cannot be had.
    bool SetStrongThreads(int threads) { return strong_.SetThreads(threads); }
    int StrongThreads() const { return strong_.Threads(); }
    int StrongHashFull() const { return strong_.HashFull(); }
    // The strong search's network (its learned evaluation): another file,
    // taken only when valid (otherwise the reason), or the built-in one.
    nnue::ReadResult LoadStrongNetwork(const std::string& path) { return strong_.LoadNetwork(path); }
    void UseBuiltInStrongNetwork() { strong_.UseBuiltInNetwork(); }
    const nnue::Network& StrongNetwork() const { return strong_.Network(); }
    // Where it came from: a file's path, empty for the built-in one.
    const std::string& StrongNetworkPath() const { return strong_.NetworkPath(); }
    // The strong search's table emptied (its static scores belong to one
    // evaluation: the front ends empty it when the evaluation changes).
    void ClearStrongTable() { strong_.ClearTable(); }

    // The turn clock: Elapsed is the hundredths since StartTurnClock as of
    // the last MeasureElapsed.
    void StartTurnClock() { timer_.Start(); }
    void MeasureElapsed() { timer_.Measure(); }
    std::int64_t Elapsed() const { return timer_.Elapsed(); }

    // A ponder became the real search: its time is counted from now, by the
    // time control the next checkpoint gives (the strong search; the classic
    // one reads its time control at every checkpoint).
    void RestartBudget() { strong_.RestartBudget(); }
    // The root list of the game position made again, the search under way
    // left as it is: after the game's board was taken back and played again
    // to the same position (a ponder's expected move announced).  The
    // strong search searches its own copy; the list is what the move played
    // at the end is found in.
    void RefreshRootList() { classic_.PrepareRoot(); }

    // A turn is in progress from the first slice until EndTurn.
    bool TurnInProgress() const { return Summary().nodes != 0; }
    // The start of a turn, before the book is consulted.
    void StartTurn();
    // Sets up the root: the game position on the search board, the legal
    // moves ordered, the root evaluated.  False when the engine has no legal
    // move.
    bool PrepareRoot();
    int RootMoveCount() const { return pos_.LastMoveIndex[1] == NoMoves ? 0 : pos_.LastMoveIndex[1] + 1; }
    // The root moves the iteration under way has still to search (the
    // strong search; the classic one does not say).
    int RootMovesLeft() const { return StrongThinks() ? strong_.RootMovesLeft() : 0; }
    std::int16_t StaticRootScore() const { return classic_.state().StaticRootScore; }

    // Keeps only the root moves among the count pairs of 'allowed', in their
    // order; when none of them is a root move the list stays whole.
    void RestrictRootMoves(const MovePair* allowed, int count);

    // A move from the book answers the turn: it becomes the best root move
    // and the turn ends at the next checkpoint.
    void ChooseBookMove(Square from, Square to);

    // The turn's node limit (0: none): the turn ends once the search has
    // counted that many nodes, or earlier by its time control.  StartTurn
    // clears it; set it after that.  A ponder that becomes the real
    // search keeps the nodes it has counted.
    void SetNodeLimit(std::uint64_t nodes);
    std::uint64_t NodeLimit() const { return nodeLimit_; }

    // One slice of the search, until the next checkpoint is due.
    void RunSlice() { Active().RunSlice(); }
    // The checkpoint after a slice (or a book move): the speed limitation's
    // wait, the end of a completed iteration, the time limit, the node
    // limit.  True when the turn is over.
    bool Checkpoint(bool bookMove, const TimeControl& time, std::int16_t engineMoveCount);

    // The best root move found (the book's, after a book move), and its slot
    // in the root list of the game position.
    LineMove BestMove() const { return Active().BestMove(); }
    int BestRootSlot() const;
    // The score, depth and counts of the turn in progress or just ended.
    TurnSummary Summary() const { return Active().Summary(); }

    // After the move is played: the table ages by one ply (not after a book
    // move, which searched nothing) and the turn's counters are reset.
    void EndTurn(bool bookMove);

    // The classic search's ply stack and counters, for tests of it.
    const SearchState& state() const { return classic_.state(); }
    SearchState& state() { return classic_.state(); }

private:
    // The search of this turn: the strong one when it is chosen, except for
    // a book move, which the classic root answers.
    TurnSearch& Active() { return StrongThinks() ? static_cast<TurnSearch&>(strong_) : classic_; }
    const TurnSearch& Active() const { return StrongThinks() ? static_cast<const TurnSearch&>(strong_) : classic_; }
    bool StrongThinks() const { return options_.Search == SearchKind::Strong && !bookTurn_; }

    Position& pos_;
    HashTable& hash_;
    EvalState& eval_;
    const SearchOptions& options_;
    Random& random_;
    TurnTimer timer_;
    ClassicSearch classic_;
    strong::StrongSearch strong_;
    bool bookTurn_ = false;
    std::uint64_t nodeLimit_ = 0;
};

}  // namespace tarvolen
