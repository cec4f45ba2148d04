// The settings the search reads, on top of the evaluation's own.  The front
// end fills them from the configuration file.
#pragma once

#include <cstdint>

#include "eval/EvalOptions.h"

namespace tarvolen {

// Node returns between two checkpoints when the speed is not limited.
inline constexpr std::int16_t UnlimitedSpeed = 9999;

// Which search thinks: the engine's own classic search, or the strong one
// built beside it from the ideas of today's engines (principal variation
// search, null move, late move reductions and the like).
enum class SearchKind : std::uint8_t { Classic, Strong };

struct SearchOptions : EvalOptions {
    bool HumanDelay = false;                  // imitate human thinking times
    bool SelectiveSearch = true;              // false: solve mode (no null move, no futility)
    std::int16_t SpeedLimit = UnlimitedSpeed; // node returns between checkpoints
    SearchKind Search = SearchKind::Classic;
};

}  // namespace tarvolen
