// Scores as both searches keep them: centipawns from the top side's point of
// view, mates near the ends of the range.
#pragma once

#include <cstdint>

#include "hash/HashTable.h"

namespace tarvolen {

// Beyond every score a search can produce: the worst a side can start from.
inline constexpr std::int16_t InfiniteScore = 32500;
// The outer bounds of the root window; a score between them and the mate
// bound (MateScoreBound, 31000) is a mate in (32000 - |score|) / 2 moves.
inline constexpr std::int16_t RootBound = 32000;

// Whether a root score announces a mate (for either side).
constexpr bool IsMateScore(int score) {
    return (score > -RootBound && score < -MateScoreBound) || (score > MateScoreBound && score < RootBound);
}
// The moves until the mate a mate score announces: positive when the top
// side mates, negative when it is mated.
constexpr int MateInMoves(int score) {
    return score < 0 ? -((score + RootBound) / 2) : (RootBound - score) / 2;
}

}  // namespace tarvolen
