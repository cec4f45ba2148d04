// State of the evaluation that outlives one call: the pawn table, the random
// variation of the current game (and the seed of the strength limit's
// offsets) and the lazy-exit window set by the caller.
#pragma once

#include <array>
#include <cstdint>

#include "eval/PawnTable.h"

namespace tarvolen {

struct EvalState {
    PawnTable Pawns;
    // Per internal square: 0, or with "var" on a random -1, 0 or +1 drawn at
    // each new game, so one game keeps one fixed bonus per square.
    std::array<std::int16_t, 256> VaryBonus{};
    // The seed of the strength limit's offsets (EvalNoise.h), drawn at each
    // new game while the limit is on.
    std::uint64_t NoiseSeed = 0;
    std::int16_t LazyUpper = 32500;
    std::int16_t LazyLower = -32500;
};

}  // namespace tarvolen
