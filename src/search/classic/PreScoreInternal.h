// The two halves of the pre-scoring, exposed for the tests: scoring every
// move of the list at CurrentPly, and the exchange sort by those scores.
#pragma once

#include <array>
#include <cstdint>

#include "eval/EvalState.h"
#include "search/SearchOptions.h"
#include "position/Position.h"
#include "search/classic/SearchState.h"

namespace tarvolen::prescore {

// One score per slot of a ply's list, from the top side's point of view.
using MoveScores = std::array<std::int16_t, MoveSlots>;

// Scores slots 0..LastMoveIndex[CurrentPly] (which must lie in 1..249):
// captures by their generator slot, quiet moves by the evaluation after the
// move with the en-prise and check corrections, then the killer and hash
// overrides.  Saves the position at the scratch ply 58 and sets the lazy
// window to the full range; every move made is taken back.
void ScoreMoves(Position& pos, SearchState& state, EvalState& eval, const SearchOptions& settings, MoveScores& scores);

// Sorts slots 0..LastMoveIndex[CurrentPly] together with their scores, best
// for the side to move first, by the exchange procedure: slot a (from the
// last down to 1) is compared with every slot before it, nearest first, and
// exchanged with each one that scores worse (strictly).
void SortByScore(Position& pos, MoveScores& scores);

}  // namespace tarvolen::prescore
