// The transposition table: six parallel arrays, 8 bytes per entry.
//
// The primary region holds slots 0..q-1 (q = N - N/4); a position whose result
// loses the contest for its primary slot goes to its secondary slot in the
// upper quarter, N - (key mod (N/4)).  The table is allocated once at start-up
// from the configured size and released at shut-down.
#pragma once

#include <cstdint>
#include <cstddef>

#include "position/Position.h"
#include "runtime/ZeroedMemory.h"

namespace tarvolen {

// What a stored score says: the exact value, a lower bound for the side that
// moves (its search failed high), an upper bound (it failed low), or nothing
// (the root's entry, kept only for its move).
inline constexpr std::uint8_t HashTypeExact = 0;
inline constexpr std::uint8_t HashTypeFailHigh = 1;
inline constexpr std::uint8_t HashTypeFailLow = 2;
inline constexpr std::uint8_t HashTypeNoBound = 3;
inline constexpr std::uint8_t HashClearedFlags = HashTypeNoBound * 64;  // type 3, depth 0
inline constexpr int HashSpareEntries = 100;  // allocated beyond slot N
// Scores beyond this bound are mate scores, kept relative to the position
// in the table (shifted by the ply on store and back on probe).
inline constexpr std::int16_t MateScoreBound = 31000;

// One of the table's arrays: a view of its part of the table's memory.
template <typename T>
class TableArray {
public:
    TableArray() = default;
    explicit TableArray(T* values) : values_(values) {}
    T& operator[](std::size_t i) const { return values_[i]; }
    T* get() const { return values_; }
    explicit operator bool() const { return values_ != nullptr; }

private:
    T* values_ = nullptr;
};

struct HashTable {
    // Size of the main table (N): the configured entry count less the
    // 125000 entries' worth of memory that the pawn table takes.
    std::int32_t HashEntries = 0;
    // No entry has been written since the table was allocated or cleared,
    // so clearing it again would change nothing (a new game clears a table
    // that start-up has just allocated, and setting up a position clears it
    // once more).
    bool Untouched = false;

    // The six arrays share one zero-filled block, on large pages where the
    // system has them.
    ZeroedBlock Memory;
    TableArray<std::uint16_t> HashLockTable;
    TableArray<std::uint8_t> HashFrom;
    TableArray<std::uint8_t> HashTo;
    TableArray<std::uint8_t> HashFlags;  // type x 64 + depth
    TableArray<std::uint8_t> HashCheckTable;
    TableArray<std::int16_t> HashScore;

    // Allocates N + 100 entries per array and initialises every entry 0..N to
    // lock 0, check 0, move 21-21, type 3 depth 0, score 0.  False when the
    // memory cannot be had (nothing is kept allocated then).
    bool allocate(std::int32_t entries);
    void release();
    bool allocated() const { return static_cast<bool>(HashFlags); }

    // Every entry 0..N loses its type and depth (flags 192); moves, scores and
    // locks stay and can still serve as hash moves.
    void clear();

    std::int32_t primarySize() const { return HashEntries - HashEntries / 4; }
    // The slot in the upper quarter that takes what loses its primary slot:
    // N - (key mod (N/4)), in q+1..N.
    std::int32_t secondarySlot(std::uint32_t key) const {
        return HashEntries - static_cast<std::int32_t>(key % static_cast<std::uint32_t>(HashEntries / 4));
    }
};

// Stores a search result.  key, lock and check are the position's triple;
// depth the remaining depth, type one of the HashType values, score from the
// top side's view, ply the current ply (mate scores are stored relative to
// it).  Ignored when from = to or the key lies outside the primary region.
// The primary slot keeps the deeper result (an Exact entry yields to a
// non-Exact one only when that is strictly deeper); the loser of that
// contest goes to the secondary slot, or is dropped when that slot is N.
void StoreHash(HashTable& table, std::uint32_t key, std::uint16_t lock, std::uint8_t check, std::uint8_t from,
               std::uint8_t to, std::uint8_t depth, std::uint8_t type, std::int16_t score, std::uint8_t ply);

// What a probe is asked: the node's key triple, its ply (mate scores are
// stored relative to it), the depth an entry must have for its score to
// count, whether scores may be used at all (not on a path that repeats a
// position), and the node's two bounds: the side to move's own (two plies
// back) and the opponent's (one ply back).
struct ProbeQuery {
    std::uint32_t key = 0;
    std::uint16_t lock = 0;
    std::uint8_t check = 0;
    std::uint8_t ply = 0;
    int neededDepth = 1;
    bool scoresUsable = true;
    std::int16_t ownBound = 0;
    std::int16_t opponentBound = 0;
};

// What a probe found.  The first matching entry supplies the hash move; an
// entry that failed low within the side's own bound makes a null move
// pointless; a deep enough entry whose score settles the node, and whose
// move is legal here, cuts the node with that score.
struct ProbeResult {
    bool matched = false;
    MovePair hashMove = NoMove;
    bool avoidNullMove = false;
    bool cut = false;
    std::int16_t score = 0;
};

// Probes the primary slot and, unless that settled the node, the secondary
// one.  Reads the search board only to check the move of a cutting entry.
ProbeResult ProbeHashTop(const HashTable& table, const Position& pos, const ProbeQuery& query);
ProbeResult ProbeHashBottom(const HashTable& table, const Position& pos, const ProbeQuery& query);

// A stored score as seen from the node at 'ply': mate scores are kept
// relative to the position in the table and shifted back here.
inline int ScoreFromTable(int stored, int ply) {
    if (stored > MateScoreBound) return stored - ply;
    if (stored < -MateScoreBound) return stored + ply;
    return stored;
}

// What one entry holds, read without any search's policy: the first
// matching slot, primary then secondary.
struct HashEntryView {
    bool found = false;
    MovePair move = NoMove;
    int type = HashTypeNoBound;
    int depth = 0;
    int score = 0;  // the top side's view, mate scores relative to the node at 'ply'
};
HashEntryView LookUpHash(const HashTable& table, std::uint32_t key, std::uint16_t lock, std::uint8_t check, int ply);

// Once after each engine move: every primary slot 0..q loses one ply of
// depth (depth 1 becomes 0); the secondary region is left as it is.
void AgeHash(HashTable& table);

}  // namespace tarvolen
