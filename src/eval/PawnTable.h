// The pawn table: pawn-structure scores cached by pawn configuration.
// Three parallel arrays with 200001 usable slots (0..200000), allocated once
// at start-up and emptied at every new game.
#pragma once

#include <cstdint>
#include <memory>

namespace tarvolen {

inline constexpr std::int32_t PawnTableSlots = 200001;
inline constexpr std::int32_t PawnTableAllocated = 200100;

struct PawnTable {
    std::unique_ptr<std::uint16_t[]> PawnLock;
    std::unique_ptr<std::uint8_t[]> PawnCheck;
    std::unique_ptr<std::int16_t[]> PawnScore;
    // Nothing has been stored since the table was allocated or cleared, so
    // clearing it again would change nothing.
    bool Untouched = false;

    bool allocate();  // zero-filled; false when the memory cannot be had
    void release();
    bool allocated() const { return PawnScore != nullptr; }
    void clear();  // entries 0..200000 back to 0
};

}  // namespace tarvolen
