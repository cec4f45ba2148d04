// State of the evaluation that outlives one call: the pawn table, the random
// variation of the current game, the lazy-exit window set by the caller and
// the census last taken at each ply.
#pragma once

#include <array>
#include <cstdint>

#include "eval/Census.h"
#include "eval/PawnTable.h"
#include "position/Position.h"

namespace tarvolen {

struct EvalState {
    PawnTable Pawns;
    // Per internal square: 0, or with "var" on a random -1, 0 or +1 drawn at
    // each new game, so one game keeps one fixed bonus per square.
    std::array<std::int16_t, 256> VaryBonus{};
    std::int16_t LazyUpper = 32500;
    std::int16_t LazyLower = -32500;
    // The last census taken at each ply (CurrentPly of the position).
    std::array<KeptCensus, PlyCount> Censuses{};
};

}  // namespace tarvolen
