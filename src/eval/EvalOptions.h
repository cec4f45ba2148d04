// The settings the static evaluation reads.  The front end fills them from
// the configuration file; the evaluation never sees the rest.
#pragma once

#include <cstdint>

namespace tarvolen {

// The multiplier of the positional terms: normal, or one of the two
// speculative styles in which they count double or triple.
inline constexpr std::uint8_t NormalStyle = 2;
inline constexpr std::uint8_t DoubleStyle = 4;  // "Speculative"
inline constexpr std::uint8_t TripleStyle = 6;  // "Very speculative"

// Speed-limitation modes: off, the two throttled modes, and the weakest one,
// which also cuts the evaluation down to material and piece placement and
// searches without extensions.
inline constexpr std::uint8_t SpeedLimitOff = 0;
inline constexpr std::uint8_t SpeedLimitWeakest = 3;

struct EvalOptions {
    std::uint8_t SpeculativeStyle = NormalStyle;  // 2 normal, 4 or 6: positional terms count double or triple
    std::uint8_t SpeedLimitMode = SpeedLimitOff;  // 0 off, 1..3 throttled search (3: reduced evaluation)
    bool VaryMoves = false;                       // add the game's random per-square bonus
    // The strength limit's offset (EvalNoise.h): each position's score
    // moves by up to this many centipawns either way, the same all game
    // long.  0: none (the default, full strength, and every analysis).
    std::int16_t EvalNoise = 0;
};

}  // namespace tarvolen
