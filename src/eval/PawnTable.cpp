#include "eval/PawnTable.h"

#include <algorithm>
#include <new>

namespace tarvolen {

bool PawnTable::allocate() {
    release();
    PawnLock.reset(new (std::nothrow) std::uint16_t[PawnTableAllocated]());
    PawnCheck.reset(new (std::nothrow) std::uint8_t[PawnTableAllocated]());
    PawnScore.reset(new (std::nothrow) std::int16_t[PawnTableAllocated]());
    if (!PawnLock || !PawnCheck || !PawnScore) {
        release();
        return false;
    }
    Untouched = true;
    return true;
}

void PawnTable::release() {
    Untouched = false;
    PawnLock.reset();
    PawnCheck.reset();
    PawnScore.reset();
}

void PawnTable::clear() {
    if (!allocated() || Untouched) return;
    // One array at a time: each fill is a plain block write.
    std::fill_n(PawnLock.get(), PawnTableSlots, std::uint16_t{0});
    std::fill_n(PawnCheck.get(), PawnTableSlots, std::uint8_t{0});
    std::fill_n(PawnScore.get(), PawnTableSlots, std::int16_t{0});
    Untouched = true;
}

}  // namespace tarvolen
