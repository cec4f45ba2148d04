// The sliced search: iterative deepening over an explicit ply stack.
//
// RunSearchSteps walks the tree one node at a time without any recursive
// call.  Every "call" is a step to CurrentPly + 1, every "return" a step back
// to the parent with ChildReturned set; because all recursion state lives in
// the per-ply arrays, the walk can stop after a number of node returns (a
// checkpoint), hand control back to the main loop, and later resume exactly
// where it stopped.
#pragma once

#include <array>
#include <cstdint>

#include "eval/EvalState.h"
#include "search/SearchOptions.h"
#include "hash/HashTable.h"
#include "position/Position.h"
#include "search/SearchReport.h"
#include "search/classic/SearchState.h"

namespace tarvolen {

// Told, with the ply stack as it stands, whenever the root result changes;
// the search driver turns that into an iteration record.
class RootObserver {
public:
    virtual ~RootObserver() = default;
    virtual void RootResultChanged() = 0;
};

// Everything the search reads and writes.  The driver owns the ply stack;
// the game owns the position; the tables are the program's.
struct SearchContext {
    Position& pos;
    SearchState& s;
    HashTable& hash;
    EvalState& eval;
    const SearchOptions& settings;
    RootObserver& observer;
};

// Runs steps until a checkpoint is due: after SpeedLimit + 1 node returns, or
// at once when the root has returned (the iteration is complete).  The caller
// sets ReturnCounter := 0 and ResumePly := 1 before each slice.
void RunSearchSteps(SearchContext& ctx);

// The end of an iteration, run at a checkpoint when RootFinished is 1: the
// stop rules, then the set-up of the next, one ply deeper.
void EndIteration(SearchContext& ctx, std::uint8_t fixedDepth, std::int64_t elapsed);

// Puts the game position back on the search board as the root: castling and
// en-passant state of plies 1 and 2, the board saved for plies 0..2, the king
// squares carried from ply 0.
void SetUpRootBoard(Position& pos);

// The first aspiration window of an iteration around Score: half-width
// 12 + 6 x style.  Not clamped: after a mate score it may reach past 32000.
void SetAspirationWindow(SearchState& s, std::uint8_t speculativeStyle);

// Position signature for the fifty-move draw inside the search: a weighted
// sum over the pawns and the number of men.
struct PositionSignature {
    std::uint32_t pawns = 0;
    std::uint32_t men = 0;
    bool operator==(const PositionSignature&) const = default;
};
PositionSignature ComputeSignature(const Position& pos);

}  // namespace tarvolen
