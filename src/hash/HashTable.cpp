/*
 * Keeps a transposition table as six parallel arrays carved from one block: allocate lays them
 * out, StoreHash writes through WriteEntry into a key's primary slot or its secondary one, and
 * ProbeHash and LookUpHash read the same two slots in that order. AgeHash and clear touch only the
 * flags array. The Untouched flag is shared state: allocate and clear set it, each write resets
 * it, and clear skips its fill while it holds.
 */
#include "hash/HashTable.h"

#include <algorithm>
#include <cstdlib>

#include "position/Attacks.h"
#include "position/Side.h"

namespace tarvolen {

namespace {
// Each array starts on a cache line of its own.
constexpr std::size_t RoundedUp(std::size_t bytes) { return (bytes + 63) / 64 * 64; }
}  // namespace

bool HashTable::allocate(std::int32_t entries) {
    release();
    // Fewer than 4 entries would make N/4 zero, and secondarySlot takes the key modulo N/4.
    if (entries < 4) return false;
    const std::size_t count = static_cast<std::size_t>(entries) + HashSpareEntries;
    // The two 16-bit arrays take twice the bytes of the four byte arrays; e.g. 1000 entries give
    // count 1100, wide 2240 and narrow 1152, so a block of 9088 bytes.
    const std::size_t wide = RoundedUp(count * 2), narrow = RoundedUp(count);
    if (!Memory.allocate(2 * wide + 4 * narrow)) return false;
    auto* bytes = static_cast<std::uint8_t*>(Memory.data());
    // The layout is locks, then scores, then the check, from, to and flags arrays, each starting
    // at a multiple of 64 bytes into the block.
    HashLockTable = TableArray<std::uint16_t>(reinterpret_cast<std::uint16_t*>(bytes));
    HashScore = TableArray<std::int16_t>(reinterpret_cast<std::int16_t*>(bytes + wide));
    HashCheckTable = TableArray<std::uint8_t>(bytes + 2 * wide);
    HashFrom = TableArray<std::uint8_t>(bytes + 2 * wide + narrow);
    HashTo = TableArray<std::uint8_t>(bytes + 2 * wide + 2 * narrow);
    HashFlags = TableArray<std::uint8_t>(bytes + 2 * wide + 3 * narrow);
    // Locks, check bytes and scores start at 0 with the block; the rest one
    // array at a time, each a plain block write.
    std::fill_n(HashFrom.get(), count, NoMoveSquare);
    std::fill_n(HashTo.get(), count, NoMoveSquare);
    std::fill_n(HashFlags.get(), count, HashClearedFlags);
    HashEntries = entries;
    Untouched = true;
    return true;
}

void HashTable::release() {
    Untouched = false;
    // Emptying HashFlags makes allocated() false, which every other function checks before
    // touching an array.
    HashLockTable = {};
    HashFrom = {};
    HashTo = {};
    HashFlags = {};
    HashCheckTable = {};
    HashScore = {};
    Memory.release();
}

void HashTable::clear() {
    if (!allocated() || Untouched) return;
    // HashEntries + 1 reaches slot N, which secondarySlot yields when the key is a multiple of
    // N/4.
    std::fill_n(HashFlags.get(), static_cast<std::size_t>(HashEntries) + 1, HashClearedFlags);
    Untouched = true;
}

namespace {

// Type sits in the top two bits and depth in the low six; type 2 and depth 5 give 133, which
// TypeOf and DepthOf split back into 2 and 5.
constexpr std::uint8_t FlagsOf(std::uint8_t type, std::uint8_t depth) {
    return static_cast<std::uint8_t>(type * 64 + depth);
}
constexpr int TypeOf(std::uint8_t flags) { return flags >> 6; }
constexpr int DepthOf(std::uint8_t flags) { return flags & 63; }

void WriteEntry(HashTable& table, std::int32_t slot, std::uint16_t lock, std::uint8_t check, std::uint8_t from,
                std::uint8_t to, std::uint8_t flags, std::int16_t score) {
    // Any write makes the next clear do its fill again.
    table.Untouched = false;
    table.HashLockTable[slot] = lock;
    table.HashCheckTable[slot] = check;
    table.HashFrom[slot] = from;
    table.HashTo[slot] = to;
    table.HashFlags[slot] = flags;
    table.HashScore[slot] = score;
}

template <Side S>
ProbeResult ProbeHash(const HashTable& table, const Position& pos, const ProbeQuery& q) {
    using T = SideTraits<S>;
    ProbeResult result;
    const int p = q.ply;
    // Outside plies 2 to PlyCount - 1 the result stays empty: no hash move, no cut.
    if (!table.allocated() || p < 2 || p >= PlyCount) return result;
    const std::int32_t n = table.HashEntries;

    bool hit = false;
    std::int32_t hitSlot = 0;
    int hitScore = 0;

    auto examine = [&](std::int32_t slot) {
        if (table.HashLockTable[slot] != q.lock || table.HashCheckTable[slot] != q.check) return;
        // The first matching slot supplies the hash move.
        if (!result.matched) result.hashMove = MovePair{table.HashFrom[slot], table.HashTo[slot]};
        result.matched = true;
        const int v = ScoreFromTable(table.HashScore[slot], p);
        const int type = TypeOf(table.HashFlags[slot]);
        const int depth = DepthOf(table.HashFlags[slot]);
        // A stored score of exactly 0 never settles a node, however deep its entry.
        if (q.scoresUsable && v != 0 && q.neededDepth <= depth) {
            if (type == HashTypeExact) hit = true;
            if (type == HashTypeFailHigh && T::NoWorse(v, q.opponentBound)) hit = true;
            if (type == HashTypeFailLow && T::NoWorse(q.ownBound, v)) hit = true;
        }
        // A result that stayed within the side's own bound makes a null move
        // pointless, whatever its depth.
        if (type == HashTypeFailLow && T::NoWorse(q.ownBound, v)) result.avoidNullMove = true;
        // hit never goes back to false, so a primary slot that settles the node keeps the
        // secondary slot from being examined.
        if (hit) {
            hitSlot = slot;
            hitScore = v;
        }
    };

    if (q.key <= static_cast<std::uint32_t>(n)) examine(static_cast<std::int32_t>(q.key));
    if (!hit && n >= 4) examine(table.secondarySlot(q.key));

    // A settling entry cuts only when its move is legal for S here; otherwise the result still
    // carries the match and the hash move.
    if (hit && IsValidMove<S>(pos, table.HashFrom[hitSlot], table.HashTo[hitSlot]) != 0) {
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
    // A mate score gains the ply on store and loses it on probe: 31005 stored at ply 3 becomes
    // 31008, and read at ply 5 it gives 31003.
    int stored = score;
    if (stored > MateScoreBound)
        stored += ply;
    else if (stored < -MateScoreBound)
        stored -= ply;
    const std::int16_t value = static_cast<std::int16_t>(stored);
    const std::uint8_t flags = FlagsOf(type, depth);

    const std::int32_t primary = static_cast<std::int32_t>(key);
    const std::uint8_t old = table.HashFlags[primary];
    // An Exact entry is worth one ply more against a result of another type.
    const int bonus = (TypeOf(old) == HashTypeExact && type != HashTypeExact) ? 1 : 0;
    if (depth >= DepthOf(old) + bonus) {
        WriteEntry(table, primary, lock, check, from, to, flags, value);
        return;
    }
    const std::int32_t secondary = table.secondarySlot(key);
    // When the key is a multiple of N/4 the secondary slot is N and the result is dropped.
    if (secondary < n) WriteEntry(table, secondary, lock, check, from, to, flags, value);
}

ProbeResult ProbeHashTop(const HashTable& table, const Position& pos, const ProbeQuery& query) {
    return ProbeHash<Side::Top>(table, pos, query);
}

ProbeResult ProbeHashBottom(const HashTable& table, const Position& pos, const ProbeQuery& query) {
    return ProbeHash<Side::Bottom>(table, pos, query);
}

HashEntryView LookUpHash(const HashTable& table, std::uint32_t key, std::uint16_t lock, std::uint8_t check, int ply) {
    HashEntryView entry;
    if (!table.allocated()) return entry;
    const std::int32_t n = table.HashEntries;
    auto examine = [&](std::int32_t slot) {
        if (table.HashLockTable[slot] != lock || table.HashCheckTable[slot] != check) return false;
        entry.found = true;
        entry.move = MovePair{table.HashFrom[slot], table.HashTo[slot]};
        entry.type = TypeOf(table.HashFlags[slot]);
        entry.depth = DepthOf(table.HashFlags[slot]);
        entry.score = ScoreFromTable(table.HashScore[slot], ply);
        return true;
    };
    // Unlike ProbeHash, the secondary slot is read whenever the primary slot does not match.
    if (key <= static_cast<std::uint32_t>(n) && examine(static_cast<std::int32_t>(key))) return entry;
    if (n >= 4) examine(table.secondarySlot(key));
    return entry;
}

void AgeHash(HashTable& table) {
    if (!table.allocated()) return;
    const std::int32_t q = table.primarySize();
    // Depth d > 0 becomes d - 1 and depth 0 stays: the type bits above the
    // depth are untouched, so one subtraction per entry does it, and the loop
    // runs many entries at a time.
    std::uint8_t* const flags = table.HashFlags.get();
    // The loop covers slots 0 to q.
    for (std::int32_t i = 0; i <= q; ++i)
        flags[i] = static_cast<std::uint8_t>(flags[i] - ((flags[i] & 63) != 0 ? 1 : 0));
}

}  // namespace tarvolen
