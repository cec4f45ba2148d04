// One-move look-ahead ordering of the move lists at plies 1 and 2: every move
// is made on a scratch ply, the result evaluated statically, corrected for
// the danger to the moved piece and for giving check; then the killers and
// the hash move go on top and the list is sorted in place.
#pragma once

#include "eval/EvalState.h"
#include "search/SearchOptions.h"
#include "position/Position.h"
#include "search/classic/SearchState.h"

namespace tarvolen {

// Orders the list of CurrentPly (top side at odd plies, bottom side at even
// ones).  Leaves the search board and every ply but the scratch plies 57..59
// as it found them; sets the lazy window to the full range.
void PreScoreMoves(Position& pos, SearchState& state, EvalState& eval, const SearchOptions& settings);

}  // namespace tarvolen
