/*
 * Keeps the pawn table's zero-filled block and its entry pointer together, and lets clear refill
 * the usable slots only when Untouched is false.
 */
#include "eval/PawnTable.h"

#include <algorithm>
#include <cstddef>

namespace tarvolen {

bool PawnTable::allocate() {
    release();
    if (!Memory.allocate(PawnTableAllocated * sizeof(PawnEntry))) return false;
    // All-zero bytes are entries of lock 0, check 0, score 0.
    Entries = static_cast<PawnEntry*>(Memory.data());
    Untouched = true;
    return true;
}

void PawnTable::release() {
    Untouched = false;
    Entries = nullptr;
    Memory.release();
}

void PawnTable::clear() {
    if (!allocated() || Untouched) return;
    std::fill_n(Entries, PawnTableSlots, PawnEntry{});
    Untouched = true;
}

}  // namespace tarvolen
