// The pawn table: pawn-structure scores cached by pawn configuration.
// 200001 usable slots (0..200000), allocated once at start-up and emptied at
// every new game.  A slot's lock, check byte and score lie together, so a
// probe, which lands anywhere in the table, reads one cache line.
#pragma once

#include <cstdint>

#include "runtime/ZeroedMemory.h"

namespace tarvolen {

inline constexpr std::int32_t PawnTableSlots = 200001;
inline constexpr std::int32_t PawnTableAllocated = 200100;

// One slot: the configuration's lock and check byte, and its score.
struct alignas(8) PawnEntry {
    std::uint16_t lock = 0;
    std::int16_t score = 0;
    std::uint8_t check = 0;
};
static_assert(sizeof(PawnEntry) == 8);

struct PawnTable {
    // Zero-filled, on large pages where the system has them.
    ZeroedBlock Memory;
    PawnEntry* Entries = nullptr;
    // Nothing has been stored since the table was allocated or cleared, so
    // clearing it again would change nothing.
    bool Untouched = false;

    bool allocate();  // zero-filled; false when the memory cannot be had
    void release();
    bool allocated() const { return Entries != nullptr; }
    void clear();  // entries 0..200000 back to 0
};

}  // namespace tarvolen
