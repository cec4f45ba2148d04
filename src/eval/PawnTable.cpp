#include "eval/PawnTable.h"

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
    return true;
}

void PawnTable::release() {
    PawnLock.reset();
    PawnCheck.reset();
    PawnScore.reset();
}

void PawnTable::clear() {
    if (!allocated()) return;
    for (std::int32_t i = 0; i < PawnTableSlots; ++i) {
        PawnLock[i] = 0;
        PawnCheck[i] = 0;
        PawnScore[i] = 0;
    }
}

}  // namespace tarvolen
