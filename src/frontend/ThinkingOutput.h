// What the thinking output keeps between lines: the texts that the move
// announcement and the kibitz lines reuse.
#pragma once

#include <cstdint>

#include "runtime/Text.h"

namespace tarvolen {

struct ThinkingState {
    ShortText KibitzLine;           // the best move and expected line of the last thinking line
    std::uint8_t LastPrintedDepth = 0;
    MoveText NpsText;
    MoveText QuiescencePercentText;
};

// Fixed columns of a thinking line: depth 1..4, score 5..11, time 12..20,
// nodes 21..31, moves from 32.
inline constexpr std::string_view ThinkingHeader = "Ply Score  Time     Nodes      Best move and expected line";
// Characters before the moves of a thinking line.
inline constexpr std::size_t ThinkingMovesColumn = 31;

// "1.23", "-0.05", "0.40": a score in pawns with two decimals.
MoveText FormatScore(std::int16_t score);

}  // namespace tarvolen
