// The strong search as the driver sees it: iterative deepening over a
// worker (Worker.h), with its own clock (TimeBudget.h) and stop rules.  It
// reads the game position only to copy it at the start of a turn; the
// worker searches its own copy.
//
// With more than one thread, helper workers search the same root at the
// same time on threads of their own, each with its own position, history
// and evaluation state, sharing only the transposition table: the "lazy"
// parallel search.  They differ from the main worker in the depths they
// start from and the order of their root moves, so that they fill the table
// with what the main worker will want next.  The main worker alone decides,
// reports and keeps the clock; the helpers stop when its turn ends.
//
// With several root lines (the MultiPV option) the main worker searches
// them all, and reports them best first after each complete iteration; the
// helpers search for the best move alone, as they always do: they only fill
// the table, and a line of theirs is never shown.
//
// It owns the network of the learned evaluation (the built-in one until
// another file is loaded); every worker reads the same one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "eval/EvalState.h"
#include "eval/network/Network.h"
#include "eval/network/NetworkFile.h"
#include "position/Position.h"
#include "search/SearchOptions.h"
#include "search/SearchReport.h"
#include "search/TimeBudget.h"
#include "search/TurnSearch.h"
#include "search/TurnTimer.h"
#include "search/strong/TranspositionTable.h"
#include "search/strong/Worker.h"

namespace tarvolen::strong {

class StrongSearch final : public TurnSearch, private WorkerHost {
public:
    StrongSearch(const Position& game, EvalState& eval, const SearchOptions& options, TurnTimer& timer);
    StrongSearch(const StrongSearch&) = delete;
    StrongSearch& operator=(const StrongSearch&) = delete;
    ~StrongSearch() override;

    // The threads that search, 1 to MaxThreads.  False (and the old count
    // kept) when a helper's memory cannot be had.
    static constexpr int MaxThreads = 1024;
    bool SetThreads(int threads);
    int Threads() const { return static_cast<int>(helpers_.size()) + 1; }

    void SetReporter(SearchReporter* reporter) { reporter_ = reporter; }
    void SetInterrupt(SearchInterrupt* interrupt) { interrupt_ = interrupt; }

    // The table's size in megabytes: allocated at once and cleared by all
    // the threads (which also brings its pages in now rather than one by
    // one during the first searches); on failure the table stays as it was.
    TranspositionTable::Resized SetTableMegabytes(std::size_t megabytes);
    std::size_t TableMegabytes() const { return table_.Megabytes(); }
    // The table emptied (a new game, a new position, a takeback).
    void ClearTable();
    int HashFull() const { return table_.HashFull(); }

    // The network of the learned evaluation.  A file replaces it only when
    // it is valid; otherwise the network stays and the reason is given.
    // Either way the helpers are stopped first, and a new network empties
    // the table (its entries hold the old one's static scores).
    nnue::ReadResult LoadNetwork(const std::string& path);
    void UseBuiltInNetwork();
    const nnue::Network& Network() const { return network_; }
    // The path of the file the network was loaded from; empty for the
    // built-in one.
    const std::string& NetworkPath() const { return networkPath_; }

    // The turn's clock starts again now, from the time control of the next
    // checkpoint: a ponder that became the real search (the time spent
    // pondering was the opponent's).
    void RestartBudget();

    void Forget() override;
    void StartTurn(std::int16_t staticRootScore) override;
    void SetNodeLimit(std::uint64_t nodes) override;
    void RunSlice() override;
    bool Checkpoint(const TimeControl& time, std::int16_t engineMoveCount) override;
    // The main worker's best move; before this turn's first slice (a "quit"
    // that arrived with the "go") the first move of the turn's root list.
    LineMove BestMove() const override {
        if (rootCopied_) return main_.BestMove();
        return LineMove{static_cast<Square>(game_.Moves.from(0, 1)), static_cast<Square>(game_.Moves.to(0, 1)),
                        static_cast<std::uint8_t>(game_.Moves.promotion(0, 1))};
    }
    // The root moves the main worker's iteration has still to search.
    int RootMovesLeft() const { return rootCopied_ ? main_.RootMovesLeft() : 0; }
    TurnSummary Summary() const override;
    void EndTurn() override;

private:
    struct Helper;
    // Starts the helpers on this turn's root, and stops them (waiting for
    // each thread to end).
    void StartHelpers();
    void StopHelpers();

    bool StopNow() override;
    void RootChanged() override;
    void LinesComplete(int count) override;
    // One line of the main worker's: its root move 'best', with its rank
    // among several lines (0 when there is one).
    void Report(const RootResult& root, const LineMove& best, int multiPV);
    // The end of a complete iteration: the stop rules, then the next depth.
    void EndIteration(const TimeControl& time);

    const Position& game_;
    EvalState& eval_;
    const SearchOptions& options_;
    TurnTimer& timer_;
    SearchReporter* reporter_ = nullptr;
    SearchInterrupt* interrupt_ = nullptr;
    TranspositionTable table_;
    bool tableUsed_ = false;   // written since it was last emptied
    nnue::Network network_;    // before the workers, which keep a reference
    std::string networkPath_;
    Worker main_;
    std::vector<std::unique_ptr<Helper>> helpers_;
    std::atomic<bool> helpersStop_{false};
    bool helpersRunning_ = false;
    TurnBudget budget_;

    int depth_ = 1;            // the iteration under way
    bool rootCopied_ = false;  // the worker holds this turn's root
    bool iterationComplete_ = false;
    bool stop_ = false;
    bool budgetKnown_ = false; // the time control of this turn has been read
    std::int64_t budgetStart_ = 0;  // the turn's milliseconds when the budget began
    std::int64_t BudgetElapsed() { return timer_.ElapsedMilliseconds() - budgetStart_; }
    std::int16_t staticRootScore_ = 0;
    MovePair lastBest_ = NoMove;  // the best move of the last complete iteration
    std::int64_t speedReference_ = 0;
    std::uint64_t speedNodes_ = 0;  // the node count at the last pause of the speed limitation
    std::uint64_t nodeLimit_ = 0;   // the turn's, 0: none
    // The nodes of the turn, every thread's.
    std::uint64_t TurnNodes() const;
    bool NodeLimitReached() const { return nodeLimit_ != 0 && TurnNodes() >= nodeLimit_; }
};

}  // namespace tarvolen::strong
