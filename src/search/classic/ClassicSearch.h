// The classic search as the driver sees it: the sliced search over its ply
// stack (Search.h), with the root preparation, the stop rules and the clock
// that go with it.  The root list it prepares at ply 1 of the game position
// is the one every turn starts from, whichever search then thinks.
#pragma once

#include <cstdint>

#include "eval/EvalState.h"
#include "hash/HashTable.h"
#include "position/Position.h"
#include "runtime/Random.h"
#include "search/SearchOptions.h"
#include "search/TurnSearch.h"
#include "search/TurnTimer.h"
#include "search/classic/Search.h"
#include "search/classic/SearchState.h"

namespace tarvolen {

class ClassicSearch final : public TurnSearch, private RootObserver {
public:
    ClassicSearch(Position& pos, HashTable& hash, EvalState& eval, const SearchOptions& options, TurnTimer& timer,
                  Random& random);
    ClassicSearch(const ClassicSearch&) = delete;
    ClassicSearch& operator=(const ClassicSearch&) = delete;

    void SetReporter(SearchReporter* reporter) { reporter_ = reporter; }

    // Every ply's killers, markers and flags as at a new game, and the
    // turn's counters reset.
    void NewGame();
    // The start of a turn, before the book is consulted.
    void PrepareTurn();
    // Sets up the root: the ply stack emptied, the game position on the
    // search board, the legal moves ordered, the root evaluated and the first
    // window set.  False when the engine has no legal move.
    bool PrepareRoot();
    // A move from the book answers the turn: it becomes the best root move
    // and the turn ends at the next checkpoint.
    void ChooseBookMove(Square from, Square to);

    void Forget() override;
    void StartTurn(std::int16_t) override {}
    void SetNodeLimit(std::uint64_t nodes) override { nodeLimit_ = nodes; }
    void RunSlice() override;
    bool Checkpoint(const TimeControl& time, std::int16_t engineMoveCount) override;
    LineMove BestMove() const override;
    TurnSummary Summary() const override;
    void EndTurn() override;

    std::uint8_t BestRootSlot() const { return s_.BestRootIndex; }
    const SearchState& state() const { return s_; }
    SearchState& state() { return s_; }

private:
    void RootResultChanged() override;
    void SpeedLimitWait() { timer_.SpeedLimitPause(options_, s_.NodeCount, s_.SpeedReference); }
    // Follows the best moves stored in the table from the position after the
    // best root move, as far as 'limit' plies from the root and while no
    // position would repeat a third time or reach the fifty-move limit.
    void ReadExpectedLine(IterationRecord& record, int limit, bool boundMark);

    Position& pos_;
    HashTable& hash_;
    EvalState& eval_;
    const SearchOptions& options_;
    TurnTimer& timer_;
    Random& random_;
    SearchReporter* reporter_ = nullptr;
    SearchState s_;
    SearchContext context_;
    std::uint64_t nodeLimit_ = 0;  // 0: none
    bool NodeLimitReached() const { return nodeLimit_ != 0 && s_.NodeCount >= nodeLimit_; }
};

}  // namespace tarvolen
