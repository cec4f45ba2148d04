#include "hash/HashTable.h"

#include <new>

namespace tarvolen {

namespace {
template <typename T>
std::unique_ptr<T[]> TryAllocate(std::size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}
}  // namespace

bool HashTable::allocate(std::int32_t entries) {
    release();
    if (entries < 4) return false;
    const std::size_t count = static_cast<std::size_t>(entries) + HashSpareEntries;
    HashLockTable = TryAllocate<std::uint16_t>(count);
    HashFrom = TryAllocate<std::uint8_t>(count);
    HashTo = TryAllocate<std::uint8_t>(count);
    HashFlags = TryAllocate<std::uint8_t>(count);
    HashCheckTable = TryAllocate<std::uint8_t>(count);
    HashScore = TryAllocate<std::int16_t>(count);
    if (!HashLockTable || !HashFrom || !HashTo || !HashFlags || !HashCheckTable || !HashScore) {
        release();
        return false;
    }
    HashEntries = entries;
    for (std::size_t i = 0; i < count; ++i) {
        HashLockTable[i] = 0;
        HashCheckTable[i] = 0;
        HashFrom[i] = 21;
        HashTo[i] = 21;
        HashFlags[i] = HashClearedFlags;
        HashScore[i] = 0;
    }
    return true;
}

void HashTable::release() {
    HashLockTable.reset();
    HashFrom.reset();
    HashTo.reset();
    HashFlags.reset();
    HashCheckTable.reset();
    HashScore.reset();
}

void HashTable::clear() {
    if (!allocated()) return;
    for (std::int32_t i = 0; i <= HashEntries; ++i) HashFlags[i] = HashClearedFlags;
}

}  // namespace tarvolen
