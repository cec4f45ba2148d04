// The time control the interface set, as the front ends fill it in and the
// searches read it.
#pragma once

#include <cstdint>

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
    // The clock as the interface sent it, for the searches that budget
    // their own time (the strong search, and both searches under UCI):
    // milliseconds on the engine's clock (valid with ClockReceived), the
    // increment per move, and the moves to make before the next control,
    // this one included (0: all the rest of the game).
    std::int64_t ClockMilliseconds = 0;
    std::int64_t IncrementMilliseconds = 0;
    std::int32_t MovesToGo = 0;
};

}  // namespace tarvolen
