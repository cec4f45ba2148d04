// The static evaluation of the position on SearchBoard.
//
// Scores are signed 16-bit, a pawn is 100, and always from the top side's
// (the engine's) point of view.  The evaluation never returns 0, the draw
// score: a total of exactly 0 comes back as -1.
#pragma once

#include <cstdint>

#include "eval/EvalState.h"
#include "eval/EvalOptions.h"
#include "position/Position.h"

namespace tarvolen {

// Material, piece placement, mobility, rooks, development, king safety, pawn
// structure (through eval.Pawns), trading when ahead, the random variation and
// the endgame rules, combined as material + positional x SpeculativeStyle;
// with the strength limit's EvalNoise the position's offset (EvalNoise.h)
// is added last.  Reads SearchBoard, Flipped and CurrentPly of pos, the
// lazy-exit window, VaryBonus and NoiseSeed of eval; writes only the pawn
// table.
std::int16_t Evaluate(Position& pos, EvalState& eval, const EvalOptions& settings);

// Sum of the piece values on the 64 playing squares of SearchBoard.
std::int16_t MaterialBalance(const Position& pos);

}  // namespace tarvolen
