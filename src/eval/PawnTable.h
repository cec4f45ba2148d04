// The pawn table: pawn-structure scores cached by pawn configuration.
// Three parallel arrays with 200001 usable slots (0..200000), allocated once
// at start-up and emptied at every new game.
#pragma once

#include <cstdint>

#include "runtime/ZeroedMemory.h"

namespace tarvolen {

inline constexpr std::int32_t PawnTableSlots = 200001;
inline constexpr std::int32_t PawnTableAllocated = 200100;

struct PawnTable {
    // The three arrays share one zero-filled block, on large pages where
    // the system has them.
    ZeroedBlock Memory;
    std::uint16_t* PawnLock = nullptr;
    std::uint8_t* PawnCheck = nullptr;
    std::int16_t* PawnScore = nullptr;
    // Nothing has been stored since the table was allocated or cleared, so
    // clearing it again would change nothing.
    bool Untouched = false;

    bool allocate();  // zero-filled; false when the memory cannot be had
    void release();
    bool allocated() const { return PawnScore != nullptr; }
    void clear();  // entries 0..200000 back to 0
};

}  // namespace tarvolen
