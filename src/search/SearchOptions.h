// The settings the search reads, on top of the evaluation's own.  The front
// end fills them from the configuration file.
#pragma once

#include <cstdint>

#include "eval/EvalOptions.h"

namespace tarvolen {

// Node returns between two checkpoints when the speed is not limited.
inline constexpr std::int16_t UnlimitedSpeed = 9999;

struct SearchOptions : EvalOptions {
    bool HumanDelay = false;                  // imitate human thinking times
    bool SelectiveSearch = true;              // false: solve mode (no null move, no futility)
    std::int16_t SpeedLimit = UnlimitedSpeed; // node returns between checkpoints
};

}  // namespace tarvolen
