// Settings read once from the configuration file at start-up, and the
// time-control values set by the interface's commands.
#pragma once

#include <cstdint>

namespace tarvolen {

struct Settings {
    std::int32_t HashEntries = 0;    // configured entries (8 bytes each); 0 = not configured
    std::uint8_t LogEnabled = 0;     // write Tarvolen.log
    std::uint8_t HumanDelay = 0;     // imitate human thinking times
    std::uint8_t SpeculativeStyle = 2;  // 2 normal, 4 or 6: positional terms count double or triple
    std::uint8_t SelectiveSearch = 1;   // 0: solve mode (no null move, no futility)
    std::int16_t ResignThreshold = 0;   // pawns behind before resigning; 0 never
    std::uint8_t SpeedLimitMode = 0;    // 0 off, 1..3 throttled search
    std::int16_t SpeedLimit = 9999;     // node returns between checkpoints
    std::uint8_t VaryMoves = 0;         // random per-square bonus each game
    std::uint8_t KibitzMode = 0;        // 0 off, 1 kibitz, 2 kibitz with line
};

// Times in hundredths of a second.
struct TimeControl {
    std::int64_t MoveTimeTarget = 500;   // per move when no clock was received this turn
    std::int64_t ClockTimeTarget = 0;    // per move, from the engine's clock
    std::int64_t RemainingClock = 0;     // engine's clock less a safety margin
    std::uint8_t ClockReceived = 0;      // a "time" line arrived for this turn
    std::int32_t MovesPerControl = 0;    // 0: all remaining moves
    std::int32_t BaseMinutes = 0;
    std::int32_t BaseSeconds = 0;        // seconds of a minutes:seconds base
    std::int32_t IncrementSeconds = 0;
    std::uint8_t FixedDepth = 0;         // plies; 0 none
};

}  // namespace tarvolen
