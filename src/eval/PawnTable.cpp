#include "eval/PawnTable.h"

#include <algorithm>
#include <cstddef>

namespace tarvolen {

bool PawnTable::allocate() {
    release();
    // Each array starts on a cache line of its own.
    constexpr std::size_t wide = (PawnTableAllocated * 2 + 63) / 64 * 64;
    constexpr std::size_t narrow = (PawnTableAllocated + 63) / 64 * 64;
    if (!Memory.allocate(2 * wide + narrow)) return false;
    auto* bytes = static_cast<std::uint8_t*>(Memory.data());
    PawnLock = reinterpret_cast<std::uint16_t*>(bytes);
    PawnScore = reinterpret_cast<std::int16_t*>(bytes + wide);
    PawnCheck = bytes + 2 * wide;
    Untouched = true;
    return true;
}

void PawnTable::release() {
    Untouched = false;
    PawnLock = nullptr;
    PawnCheck = nullptr;
    PawnScore = nullptr;
    Memory.release();
}

void PawnTable::clear() {
    if (!allocated() || Untouched) return;
    // One array at a time: each fill is a plain block write.
    std::fill_n(PawnLock, PawnTableSlots, std::uint16_t{0});
    std::fill_n(PawnCheck, PawnTableSlots, std::uint8_t{0});
    std::fill_n(PawnScore, PawnTableSlots, std::int16_t{0});
    Untouched = true;
}

}  // namespace tarvolen
