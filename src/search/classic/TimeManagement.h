// How long the engine may think: the per-move target from the interface
// turned into the current limit, recomputed at every checkpoint.
#pragma once

#include <cstdint>

#include "search/SearchOptions.h"
#include "search/TimeControl.h"
#include "search/classic/SearchState.h"

namespace tarvolen {

struct TimeLimitInputs {
    const TimeControl& time;
    const SearchOptions& settings;
    std::int16_t engineMoveCount;
    std::uint8_t rootInCheck;       // TopInCheck of the root
    std::uint8_t rootLastMoveIndex; // 0: a single legal move
};

// The limit in hundredths.  Reads Score, PreviousScore, StaticRootScore,
// WindowState and ThinkFactor; sets PreviousScore to 32400 while the root is
// unstable, so that the long limit holds until the iteration ends.
std::int64_t ComputeTimeLimit(const TimeLimitInputs& in, SearchState& s);

}  // namespace tarvolen
