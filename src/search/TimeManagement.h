// How long the engine may think: the per-move target from the interface
// turned into the current limit, recomputed at every checkpoint.
#pragma once

#include <cstdint>

#include "search/SearchOptions.h"
#include "search/SearchState.h"

namespace tarvolen {

// The time per move of a new game, and of a fixed depth (longer than any
// game).
inline constexpr std::int64_t DefaultMoveTime = 500;
inline constexpr std::int64_t UnlimitedMoveTime = 2120000000;

// The time control the interface set, and the clock it last reported.
// Times in hundredths of a second.
struct TimeControl {
    std::int64_t MoveTimeTarget = DefaultMoveTime;  // per move when no clock was received this turn
    std::int64_t ClockTimeTarget = 0;    // per move, from the engine's clock
    std::int64_t RemainingClock = 0;     // engine's clock less a safety margin
    bool ClockReceived = false;          // a "time" line arrived for this turn
    std::int32_t MovesPerControl = 0;    // 0: all remaining moves
    std::int32_t BaseMinutes = 0;
    std::int32_t BaseSeconds = 0;        // seconds of a minutes:seconds base
    std::int32_t IncrementSeconds = 0;
    std::uint8_t FixedDepth = 0;         // plies; 0 none
};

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
