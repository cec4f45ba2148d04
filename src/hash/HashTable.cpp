#include "hash/HashTable.h"

#include <algorithm>
#include <cstdlib>

#include "position/Attacks.h"
#include "position/Side.h"

namespace tarvolen {

bool HashTable::allocate(std::int32_t entries) {
    release();
    if (entries < 4) return false;
    const std::size_t count = static_cast<std::size_t>(entries) + HashSpareEntries;
    Slots = TableArray<HashEntry>(static_cast<HashEntry*>(std::malloc(count * sizeof(HashEntry))));
    if (!Slots) return false;
    HashEntries = entries;
    std::fill_n(Slots.get(), count, HashEntry{});
    return true;
}

void HashTable::release() { Slots.reset(); }

void HashTable::clear() {
    if (!allocated()) return;
    HashEntry* const slots = Slots.get();
    for (std::int32_t i = 0; i <= HashEntries; ++i) slots[i].flags = HashClearedFlags;
}

namespace {

constexpr std::uint8_t FlagsOf(std::uint8_t type, std::uint8_t depth) {
    return static_cast<std::uint8_t>(type * 64 + depth);
}
constexpr int TypeOf(std::uint8_t flags) { return flags >> 6; }
constexpr int DepthOf(std::uint8_t flags) { return flags & 63; }

void WriteEntry(HashTable& table, std::int32_t slot, std::uint16_t lock, std::uint8_t check, std::uint8_t from,
                std::uint8_t to, std::uint8_t flags, std::int16_t score) {
    HashEntry& e = table.Slots[slot];
    e.lock = lock;
    e.check = check;
    e.from = from;
    e.to = to;
    e.flags = flags;
    e.score = score;
}

template <Side S>
ProbeResult ProbeHash(const HashTable& table, const Position& pos, const ProbeQuery& q) {
    using T = SideTraits<S>;
    ProbeResult result;
    const int p = q.ply;
    if (!table.allocated() || p < 2 || p >= PlyCount) return result;
    const std::int32_t n = table.HashEntries;

    bool hit = false;
    std::int32_t hitSlot = 0;
    int hitScore = 0;

    auto examine = [&](std::int32_t slot) {
        const HashEntry& e = table.Slots[slot];
        if (e.lock != q.lock || e.check != q.check) return;
        // The first matching slot supplies the hash move.
        if (!result.matched) result.hashMove = MovePair{e.from, e.to};
        result.matched = true;
        int v = e.score;
        if (v > MateScoreBound)
            v -= p;
        else if (v < -MateScoreBound)
            v += p;
        const int type = TypeOf(e.flags);
        const int depth = DepthOf(e.flags);
        if (q.scoresUsable && v != 0 && q.neededDepth <= depth) {
            if (type == HashTypeExact) hit = true;
            if (type == HashTypeFailHigh && T::NoWorse(v, q.opponentBound)) hit = true;
            if (type == HashTypeFailLow && T::NoWorse(q.ownBound, v)) hit = true;
        }
        // A result that stayed within the side's own bound makes a null move
        // pointless, whatever its depth.
        if (type == HashTypeFailLow && T::NoWorse(q.ownBound, v)) result.avoidNullMove = true;
        if (hit) {
            hitSlot = slot;
            hitScore = v;
        }
    };

    if (q.key <= static_cast<std::uint32_t>(n)) examine(static_cast<std::int32_t>(q.key));
    if (!hit && n >= 4) examine(table.secondarySlot(q.key));

    if (hit && IsValidMove<S>(pos, table.Slots[hitSlot].from, table.Slots[hitSlot].to) != 0) {
        result.cut = true;
        result.score = static_cast<std::int16_t>(hitScore);
    }
    return result;
}

}  // namespace

void StoreHash(HashTable& table, std::uint32_t key, std::uint16_t lock, std::uint8_t check, std::uint8_t from,
               std::uint8_t to, std::uint8_t depth, std::uint8_t type, std::int16_t score, std::uint8_t ply) {
    if (!table.allocated() || from == to) return;
    const std::int32_t n = table.HashEntries;
    if (key >= static_cast<std::uint32_t>(table.primarySize())) return;
    int stored = score;
    if (stored > MateScoreBound)
        stored += ply;
    else if (stored < -MateScoreBound)
        stored -= ply;
    const std::int16_t value = static_cast<std::int16_t>(stored);
    const std::uint8_t flags = FlagsOf(type, depth);

    const std::int32_t primary = static_cast<std::int32_t>(key);
    const std::uint8_t old = table.Slots[primary].flags;
    // An Exact entry is worth one ply more against a result of another type.
    const int bonus = (TypeOf(old) == HashTypeExact && type != HashTypeExact) ? 1 : 0;
    if (depth >= DepthOf(old) + bonus) {
        WriteEntry(table, primary, lock, check, from, to, flags, value);
        return;
    }
    const std::int32_t secondary = table.secondarySlot(key);
    if (secondary < n) WriteEntry(table, secondary, lock, check, from, to, flags, value);
}

ProbeResult ProbeHashTop(const HashTable& table, const Position& pos, const ProbeQuery& query) {
    return ProbeHash<Side::Top>(table, pos, query);
}

ProbeResult ProbeHashBottom(const HashTable& table, const Position& pos, const ProbeQuery& query) {
    return ProbeHash<Side::Bottom>(table, pos, query);
}

void AgeHash(HashTable& table) {
    if (!table.allocated()) return;
    const std::int32_t q = table.primarySize();
    // Depth d > 0 becomes d - 1 and depth 0 stays: the type bits above the
    // depth are untouched, so one subtraction per entry does it.
    HashEntry* const slots = table.Slots.get();
    for (std::int32_t i = 0; i <= q; ++i) {
        const std::uint8_t flags = slots[i].flags;
        slots[i].flags = static_cast<std::uint8_t>(flags - ((flags & 63) != 0 ? 1 : 0));
    }
}

}  // namespace tarvolen
