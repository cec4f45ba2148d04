// The transposition table: six parallel arrays, 8 bytes per entry.
//
// The primary region holds slots 0..q-1 (q = N - N/4); a position whose result
// loses the contest for its primary slot goes to its secondary slot in the
// upper quarter, N - (key mod (N/4)).  The table is allocated once at start-up
// from the configured size and released at shut-down.
#pragma once

#include <cstdint>
#include <memory>

namespace tarvolen {

inline constexpr std::uint8_t HashTypeExact = 0;
inline constexpr std::uint8_t HashTypeFailHigh = 1;
inline constexpr std::uint8_t HashTypeFailLow = 2;
inline constexpr std::uint8_t HashTypeNoBound = 3;
inline constexpr std::uint8_t HashClearedFlags = HashTypeNoBound * 64;  // type 3, depth 0
inline constexpr int HashSpareEntries = 100;  // allocated beyond slot N

struct HashTable {
    // Size of the main table (N): the configured entry count less the
    // 125000 entries' worth of memory that the pawn table takes.
    std::int32_t HashEntries = 0;

    std::unique_ptr<std::uint16_t[]> HashLockTable;
    std::unique_ptr<std::uint8_t[]> HashFrom;
    std::unique_ptr<std::uint8_t[]> HashTo;
    std::unique_ptr<std::uint8_t[]> HashFlags;  // type x 64 + depth
    std::unique_ptr<std::uint8_t[]> HashCheckTable;
    std::unique_ptr<std::int16_t[]> HashScore;

    // Allocates N + 100 entries per array and initialises every entry 0..N to
    // lock 0, check 0, move 21-21, type 3 depth 0, score 0.  False when the
    // memory cannot be had (nothing is kept allocated then).
    bool allocate(std::int32_t entries);
    void release();
    bool allocated() const { return HashFlags != nullptr; }

    // Every entry 0..N loses its type and depth (flags 192); moves, scores and
    // locks stay and can still serve as hash moves.
    void clear();

    std::int32_t primarySize() const { return HashEntries - HashEntries / 4; }
};

}  // namespace tarvolen
