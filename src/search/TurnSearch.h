// What the search driver asks of a search, the classic one or the strong
// one: one interface, so that the driver and the front ends never ask which
// of them thinks.
//
// A turn: the driver prepares the root list at ply 1 of the game position
// (legal moves, in the order to try them), then StartTurn; RunSlice and
// Checkpoint alternate until Checkpoint says the turn is over; BestMove is
// the move to play; EndTurn after it is played.
#pragma once

#include <cstdint>

#include "search/SearchReport.h"
#include "search/TimeControl.h"

namespace tarvolen {

// The deepest iteration a turn starts; the turn ends after it whatever the
// clock says.
inline constexpr std::uint8_t MaxIterationDepth = 40;

// What the front ends read of the turn in progress or just ended.
struct TurnSummary {
    std::int16_t score = 0;            // the best root move's, the top side's view
    std::uint8_t iterationDepth = 0;   // the iteration under way; the last complete one is one less
    std::uint64_t nodes = 0;           // this turn's, 0 between turns
    std::uint64_t quiescenceNodes = 0;
    std::uint8_t maxPly = 0;           // the deepest ply reached
};

class TurnSearch {
public:
    virtual ~TurnSearch() = default;

    // What the search learnt about moves is forgotten: a new game, a takeback.
    virtual void Forget() = 0;
    // The root is prepared; its static score is the first guess.
    virtual void StartTurn(std::int16_t staticRootScore) = 0;
    // The turn ends once this many nodes are counted (0: no limit): the
    // search looks at its count often enough to end within a few nodes of
    // it, and its checkpoint then says the turn is over.  Set for each turn
    // after StartTurn; without a limit the search runs as it always has.
    virtual void SetNodeLimit(std::uint64_t nodes) = 0;
    // Thinks until the next checkpoint is due.
    virtual void RunSlice() = 0;
    // The checkpoint after a slice: the end of a completed iteration, the
    // time limits, the stop rules.  True when the turn is over.
    virtual bool Checkpoint(const TimeControl& time, std::int16_t engineMoveCount) = 0;
    virtual LineMove BestMove() const = 0;
    virtual TurnSummary Summary() const = 0;
    // After the move is played (or the turn given up): the counters reset.
    virtual void EndTurn() = 0;
};

}  // namespace tarvolen
