// The strong search's table: what is stored is found again, whole; the
// replacement keeps the deeper and the newer results; a size the machine
// cannot give is refused and the table kept; and entries written by one
// thread while another reads are never seen half-written.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "search/strong/TranspositionTable.h"

namespace tarvolen::testing {
namespace {

using strong::Bound;
using strong::TableEntry;
using strong::TranspositionTable;

TableEntry Entry(int from, int to, int score, int eval, int depth, Bound bound) {
    TableEntry e;
    e.move = MovePair{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)};
    e.score = score;
    e.staticEval = eval;
    e.depth = depth;
    e.bound = bound;
    return e;
}

bool SameEntry(const TableEntry& a, const TableEntry& b) {
    return a.move == b.move && a.score == b.score && a.staticEval == b.staticEval && a.depth == b.depth &&
           a.bound == b.bound;
}

// Keys that share a cluster in a table of 1 MB: the cluster is chosen by
// the key's high bits, so keys that differ only in the low ones share it.
std::uint64_t SharedClusterKey(int k) { return 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(k); }

TEST(TranspositionTable, StoredEntriesAreFoundWhole) {
    TranspositionTable table;
    ASSERT_EQ(table.Resize(1), TranspositionTable::Resized::Done);
    const TableEntry entries[] = {
        Entry(31, 51, 25, -12, 7, Bound::Exact),     Entry(98, 21, -31950, -32500, 0, Bound::Upper),
        Entry(85, 96, 31990, 400, 63, Bound::Lower), Entry(NoMoveSquare, NoMoveSquare, 0, 0, 1, Bound::Upper),
    };
    std::uint64_t key = 1;
    for (const TableEntry& e : entries) {
        key = key * 6364136223846793005ULL + 1442695040888963407ULL;
        table.Store(key, e);
        TableEntry found;
        ASSERT_TRUE(table.Probe(key, found));
        EXPECT_TRUE(SameEntry(found, e)) << found.score << " " << found.depth;
        EXPECT_FALSE(table.Probe(key ^ 1, found));
    }
    table.Clear(2);
    TableEntry found;
    EXPECT_FALSE(table.Probe(key, found));
}

TEST(TranspositionTable, ReplacementKeepsDeepAndNewResults) {
    TranspositionTable table;
    ASSERT_EQ(table.Resize(1), TranspositionTable::Resized::Done);
    // The same position: a much shallower bound of the same search does not
    // replace a deep result; a move it lacks is kept from the old entry.
    table.Store(SharedClusterKey(0), Entry(31, 41, 50, 0, 12, Bound::Exact));
    table.Store(SharedClusterKey(0), Entry(31, 51, 90, 0, 3, Bound::Lower));
    TableEntry found;
    ASSERT_TRUE(table.Probe(SharedClusterKey(0), found));
    EXPECT_EQ(found.depth, 12);
    table.Store(SharedClusterKey(0), Entry(NoMoveSquare, NoMoveSquare, -20, 0, 13, Bound::Upper));
    ASSERT_TRUE(table.Probe(SharedClusterKey(0), found));
    EXPECT_EQ(found.depth, 13);
    EXPECT_EQ(found.move, (MovePair{31, 41}));

    // Four more positions in the full cluster: the shallowest goes.
    table.Store(SharedClusterKey(1), Entry(31, 41, 0, 0, 9, Bound::Exact));
    table.Store(SharedClusterKey(2), Entry(31, 41, 0, 0, 2, Bound::Exact));
    table.Store(SharedClusterKey(3), Entry(31, 41, 0, 0, 7, Bound::Exact));
    table.Store(SharedClusterKey(4), Entry(31, 41, 0, 0, 5, Bound::Exact));
    EXPECT_FALSE(table.Probe(SharedClusterKey(2), found));
    for (int k : {0, 1, 3, 4}) EXPECT_TRUE(table.Probe(SharedClusterKey(k), found)) << k;

    // After two searches the old deep entries count for less than a new one.
    table.NewSearch();
    table.NewSearch();
    table.Store(SharedClusterKey(5), Entry(31, 41, 0, 0, 1, Bound::Exact));
    EXPECT_TRUE(table.Probe(SharedClusterKey(5), found));
    EXPECT_FALSE(table.Probe(SharedClusterKey(4), found));
}

TEST(TranspositionTable, HashFullCountsTheEntriesOfThePresentSearch) {
    TranspositionTable table;
    ASSERT_EQ(table.Resize(1), TranspositionTable::Resized::Done);
    EXPECT_EQ(table.HashFull(), 0);
    // Small keys all fall in the first cluster, which the sample reads.
    for (std::uint64_t key = 1; key <= 4; ++key) table.Store(key, Entry(31, 41, 0, 0, 3, Bound::Exact));
    EXPECT_EQ(table.HashFull(), 4);  // 4 of the 1000 entries sampled
    table.NewSearch();
    EXPECT_EQ(table.HashFull(), 0);
}

TEST(TranspositionTable, SizeBeyondTheMachineIsRefusedAndTheTableKept) {
    TranspositionTable table;
    ASSERT_EQ(table.Resize(2), TranspositionTable::Resized::Done);
    table.Store(42, Entry(31, 41, 7, 0, 4, Bound::Exact));
    EXPECT_EQ(table.Resize(TranspositionTable::MaxMegabytes), TranspositionTable::Resized::TooLarge);
    EXPECT_EQ(table.Megabytes(), 2u);
    TableEntry found;
    ASSERT_TRUE(table.Probe(42, found));
    EXPECT_EQ(found.score, 7);
}

// Two writers fill the same clusters with entries whose every field is
// derived from their key, while a reader probes: whatever it finds must be
// one writer's whole entry for that key.
TEST(TranspositionTable, ConcurrentReadersNeverSeeAMixedEntry) {
    TranspositionTable table;
    ASSERT_EQ(table.Resize(1), TranspositionTable::Resized::Done);
    auto entryOf = [](std::uint64_t key) {
        const int k = static_cast<int>(key & 1023);
        return Entry(21 + k % 78, 21 + (k * 7) % 78, k - 500, 500 - k, k % 60, Bound::Exact);
    };
    std::atomic<int> writing{2}, mismatches{0}, hits{0};
    auto writer = [&](int offset) {
        for (int round = 0; round < 300; ++round)
            for (int k = offset; k < 1024; k += 2) table.Store(SharedClusterKey(k), entryOf(SharedClusterKey(k)));
        writing.fetch_sub(1);
    };
    std::thread a(writer, 0), b(writer, 1);
    // Probes while the writers write, and once more after.
    bool last = false;
    while (!last) {
        last = writing.load() == 0;
        for (int k = 0; k < 1024; ++k) {
            TableEntry found;
            if (!table.Probe(SharedClusterKey(k), found)) continue;
            hits.fetch_add(1, std::memory_order_relaxed);
            if (!SameEntry(found, entryOf(SharedClusterKey(k)))) mismatches.fetch_add(1, std::memory_order_relaxed);
        }
    }
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GT(hits.load(), 0);
}

}  // namespace
}  // namespace tarvolen::testing
