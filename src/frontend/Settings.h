// Settings read once from the configuration file at start-up.  The search's
// and the evaluation's share are their own option structs, which this one
// extends with what only the front end reads.
#pragma once

#include <cstdint>

#include "search/SearchOptions.h"

namespace tarvolen {

// Kibitz lines sent after each engine move.
enum class KibitzMode : std::uint8_t { Off = 0, Summary = 1, SummaryAndLine = 2 };

struct Settings : SearchOptions {
    std::int32_t HashEntries = 0;      // configured entries (8 bytes each); 0 = not configured
    bool LogEnabled = false;           // write Tarvolen.log
    std::int16_t ResignThreshold = 0;  // pawns behind before resigning; 0 never
    KibitzMode Kibitz = KibitzMode::Off;
};

}  // namespace tarvolen
