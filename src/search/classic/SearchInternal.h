// Node work shared by the search driver: the set-up of a fresh node.
#pragma once

#include "position/Side.h"
#include "search/classic/Search.h"

namespace tarvolen::detail {

// Sets up the fresh node at ply p (side to move S): legality of the arriving
// move, draws, hash probe, move generation, null move, extensions, pruning,
// or the quiescence set-up beyond the horizon.  Counts the node unless the
// arriving move was illegal.
template <Side S>
void SetUpNode(SearchContext& c, int p);

// Probes the table for the node at ply p (side to move S) and applies what
// it found: the hash move for the ordering, the null-move veto, and a cut
// with the stored score.  True when the node is cut.  The node must be at
// least ply 2 (the bounds of two plies back are read).
template <Side S>
bool ProbeNode(const HashTable& table, Position& pos, SearchState& s, int p);

// Static evaluation with the lazy window of side S at ply p: the window runs
// from the bound the side to move started with to its opponent's bound.
template <Side S>
std::int16_t EvaluateAt(SearchContext& c, int p);

}  // namespace tarvolen::detail
