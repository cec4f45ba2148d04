// The strength limit's share of randomness: a pseudo-random offset added to
// the static score of each position, a function of the position and of a
// seed drawn at each new game.  A position keeps its offset all game long,
// so the tables stay consistent; between games the choice among moves of
// nearly equal worth changes.  Off (amplitude 0) it costs the callers one
// branch.
#pragma once

#include <algorithm>
#include <cstdint>

#include "position/Position.h"
#include "position/Zobrist.h"

namespace tarvolen {

// A noisy score stays within this, far from the mate scores.
inline constexpr int NoisyScoreLimit = 20000;

// An offset in -amplitude..amplitude drawn from the key and the seed alone:
// the sum of two uniform draws, so that small offsets are the most common
// (a triangular spread).  0 for an amplitude of 0 or less.
constexpr int NoiseOffset(std::uint64_t key, std::uint64_t seed, int amplitude) {
    if (amplitude <= 0) return 0;
    // splitmix64's finaliser spreads every bit of key and seed over the word.
    std::uint64_t z = key ^ (seed + 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    const auto span = static_cast<std::uint64_t>(amplitude) + 1;
    const auto first = static_cast<int>((z & 0xFFFFFFFFULL) % span);
    const auto second = static_cast<int>((z >> 32) % span);
    return first + second - amplitude;
}

// The offset of the position on SearchBoard, from the top side's view.  It
// is drawn for the real position (its men on their real squares, from
// White's view), so it is the same whichever way the board is turned.
inline int TopNoiseOffset(const Position& pos, std::uint64_t seed, int amplitude) {
    const int forWhite = NoiseOffset(MenKey(pos.SearchBoard, pos.Flipped), seed, amplitude);
    // The top side is Black when the board is not turned.
    return pos.Flipped == 0 ? -forWhite : forWhite;
}

// A score with an offset added, within NoisyScoreLimit and never 0 (the
// draw score): a sum of 0 says -1, as the evaluation does.
constexpr int WithNoise(int score, int offset) {
    const int noisy = std::clamp(score + offset, -NoisyScoreLimit, NoisyScoreLimit);
    return noisy == 0 ? -1 : noisy;
}

}  // namespace tarvolen
