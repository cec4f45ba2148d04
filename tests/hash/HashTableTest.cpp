// The transposition table: store with its replacement rules, probe for both
// sides, mate-score shift and ageing.  A table of N = 1000 entries: primary
// slots 0..749 (q = 750), secondary slot of key k is 1000 - k mod 250.
#include "hash/HashTable.h"

#include <gtest/gtest.h>

#include <string>

#include "position/PositionFixture.h"
#include "search/classic/SearchInternal.h"

namespace tarvolen {
namespace {

// N for every table here; with 1000 entries, key 10 has its secondary slot at 1000 - 10 = 990, and
// key 500 would have 1000 - 0 = 1000.
constexpr std::int32_t Entries = 1000;

// A copy of one slot taken from the table's parallel arrays, so a whole slot can be compared in
// one EXPECT_EQ. flags packs type * 64 + depth: a fail-low (type 2) of depth 5 reads 133.
struct Entry {
    std::uint16_t lock;
    std::uint8_t check, from, to, flags;
    std::int16_t score;
    bool operator==(const Entry&) const = default;
};

// Reads each array at the same index; the copy does not follow later stores.
Entry At(const HashTable& t, std::int32_t slot) {
    return Entry{t.HashLockTable[slot], t.HashCheckTable[slot], t.HashFrom[slot], t.HashTo[slot], t.HashFlags[slot],
                 t.HashScore[slot]};
}

// An untouched slot after allocate or clear: no lock, no check, the no-move 21-21, cleared flags
// and score 0. A probe that finds no match leaves the hash move at the same 21-21.
const Entry Cleared{0, 0, 21, 21, HashClearedFlags, 0};

// Each test gets a fresh 1000-entry table; the ASSERT in SetUp ends the test at once if allocation
// fails.
class HashTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(table.allocate(Entries)); }
    HashTable table;
};

// ---------------------------------------------------------------------------
// Store

TEST_F(HashTableTest, StoreWritesAllFields) {
    // Arguments after the table: key, lock, check, from, to, depth, type, score, and the ply the
    // score was found at.
    StoreHash(table, 10, 4321, 77, 22, 43, 5, HashTypeFailLow, -120, 3);
    EXPECT_EQ(At(table, 10), (Entry{4321, 77, 22, 43, 2 * 64 + 5, -120}));
}

// from == to (22-22) is no move and stores nothing. Key 750 is q itself, just past the primary
// region, so it is skipped. Key 749, the last primary slot, is written.
TEST_F(HashTableTest, StoreIgnoresNoMoveAndKeysOutsideThePrimaryRegion) {
    StoreHash(table, 10, 4321, 77, 22, 22, 5, HashTypeExact, 50, 3);
    EXPECT_EQ(At(table, 10), Cleared);
    StoreHash(table, 750, 4321, 77, 22, 43, 5, HashTypeExact, 50, 3);
    EXPECT_EQ(At(table, 750), Cleared);
    StoreHash(table, 749, 4321, 77, 22, 43, 5, HashTypeExact, 50, 3);
    EXPECT_EQ(At(table, 749).lock, 4321);
}

// Types are coded 0 exact, 1 fail-high, 2 fail-low, 3 no bound. replaces tells whether the newer
// store takes the primary slot.
struct ReplaceCase {
    const char* name;
    std::uint8_t oldType, oldDepth;
    std::uint8_t newType, newDepth;
    bool replaces;
};

class Replacement : public HashTableTest, public ::testing::WithParamInterface<ReplaceCase> {};

// The same key twice: the second store either takes slot 10 or goes to 990. When it wins, the old
// entry is dropped rather than moved, so 990 stays Cleared.
TEST_P(Replacement, PrimaryKeepsTheDeeperResultAndTheLoserGoesToSecondary) {
    const ReplaceCase& c = GetParam();
    StoreHash(table, 10, 1111, 1, 22, 43, c.oldDepth, c.oldType, 100, 3);
    StoreHash(table, 10, 2222, 2, 27, 48, c.newDepth, c.newType, 200, 3);
    const Entry fresh{2222, 2, 27, 48, static_cast<std::uint8_t>(c.newType * 64 + c.newDepth), 200};
    const Entry old{1111, 1, 22, 43, static_cast<std::uint8_t>(c.oldType * 64 + c.oldDepth), 100};
    if (c.replaces) {
        EXPECT_EQ(At(table, 10), fresh);
        EXPECT_EQ(At(table, 990), Cleared);
    } else {
        EXPECT_EQ(At(table, 10), old);
        EXPECT_EQ(At(table, 990), fresh);
    }
}

// Names read as old type against new type. In these cases one ply deeper always wins, a shallower
// store always loses, and at equal depth the new entry wins only exact over exact, fail-low over
// fail-high and no bound over no bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, Replacement,
    ::testing::Values(ReplaceCase{"ExactAgainstFailHighOfEqualDepth", 0, 5, 1, 5, false},
                      ReplaceCase{"ExactAgainstFailHighOneDeeper", 0, 5, 1, 6, true},
                      ReplaceCase{"ExactAgainstExactOfEqualDepth", 0, 5, 0, 5, true},
                      ReplaceCase{"ExactAgainstShallowerExact", 0, 5, 0, 4, false},
                      ReplaceCase{"ExactAgainstFailLowOneDeeper", 0, 5, 2, 6, true},
                      ReplaceCase{"ExactAgainstNoBoundOfEqualDepth", 0, 5, 3, 5, false},
                      ReplaceCase{"FailHighAgainstFailLowOfEqualDepth", 1, 5, 2, 5, true},
                      ReplaceCase{"FailHighAgainstShallowerExact", 1, 5, 0, 4, false},
                      ReplaceCase{"NoBoundAgainstNoBoundOfEqualDepth", 3, 2, 3, 2, true}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// Clearing takes type and depth from every stored entry and keeps locks,
// moves and scores, however often the table was cleared before the store.
TEST_F(HashTableTest, ClearAfterStoresResetsTypeAndDepth) {
    // Two clears on an empty table are harmless: slot 12, never stored, still reads Cleared at the
    // end.
    table.clear();
    table.clear();
    StoreHash(table, 10, 4321, 77, 22, 43, 5, HashTypeFailLow, -120, 3);
    table.clear();
    // Only flags are reset; lock 4321, move 22-43 and score -120 survive, so a later probe can
    // still find the move.
    EXPECT_EQ(At(table, 10), (Entry{4321, 77, 22, 43, HashClearedFlags, -120}));
    StoreHash(table, 10, 1234, 7, 23, 44, 6, HashTypeExact, 50, 3);
    StoreHash(table, 11, 1235, 8, 24, 45, 2, HashTypeFailHigh, 60, 3);
    table.clear();
    EXPECT_EQ(At(table, 10), (Entry{1234, 7, 23, 44, HashClearedFlags, 50}));
    EXPECT_EQ(At(table, 11), (Entry{1235, 8, 24, 45, HashClearedFlags, 60}));
    EXPECT_EQ(At(table, 12), Cleared);
}

// A depth-0 store into a cleared slot is still taken.
TEST_F(HashTableTest, ClearedSlotAcceptsDepthZero) {
    StoreHash(table, 10, 1111, 1, 22, 43, 0, HashTypeFailHigh, 100, 3);
    EXPECT_EQ(At(table, 10).lock, 1111);
}

TEST_F(HashTableTest, LoserWhoseSecondarySlotWouldBeNIsDropped) {
    // 500 mod 250 = 0: the secondary slot would be 1000 = N, never written.
    StoreHash(table, 500, 1111, 1, 22, 43, 5, HashTypeExact, 100, 3);
    // Depth 4 loses against depth 5, and key 500 has no secondary slot, so the second entry is
    // lost and slot 500 keeps lock 1111.
    StoreHash(table, 500, 2222, 2, 27, 48, 4, HashTypeExact, 200, 3);
    EXPECT_EQ(At(table, 500).lock, 1111);
    EXPECT_EQ(At(table, 1000), Cleared);
}

TEST_F(HashTableTest, SecondarySlotAlwaysTakesTheNewestLoser) {
    // Depth 9 holds slot 10 against both later stores. 2222 (depth 4) goes to 990 first; then 3333
    // of depth 1 overwrites it there although it is shallower.
    StoreHash(table, 10, 1111, 1, 22, 43, 9, HashTypeExact, 100, 3);
    StoreHash(table, 10, 2222, 2, 27, 48, 4, HashTypeExact, 200, 3);
    StoreHash(table, 10, 3333, 3, 27, 46, 1, HashTypeFailLow, 300, 3);
    EXPECT_EQ(At(table, 990), (Entry{3333, 3, 27, 46, 2 * 64 + 1, 300}));
}

// Mate scores move away from zero by the ply: 31500 at ply 6 is kept as 31506 and -31500 as
// -31506. 31000 and -31000 are kept as given, so only scores of larger size are shifted.
TEST_F(HashTableTest, MateScoresAreStoredRelativeToThePly) {
    StoreHash(table, 10, 1111, 1, 22, 43, 5, HashTypeExact, 31500, 6);
    EXPECT_EQ(table.HashScore[10], 31506);
    StoreHash(table, 11, 1111, 1, 22, 43, 5, HashTypeExact, -31500, 6);
    EXPECT_EQ(table.HashScore[11], -31506);
    StoreHash(table, 12, 1111, 1, 22, 43, 5, HashTypeExact, 31000, 6);
    EXPECT_EQ(table.HashScore[12], 31000);
    StoreHash(table, 13, 1111, 1, 22, 43, 5, HashTypeExact, -31000, 6);
    EXPECT_EQ(table.HashScore[13], -31000);
}

// ---------------------------------------------------------------------------
// Ageing

TEST_F(HashTableTest, AgeingTakesOnePlyFromThePrimaryRegion) {
    // Depth 1 ages to 0; slot 0's flags become 0.
    StoreHash(table, 0, 1, 1, 22, 43, 1, HashTypeExact, 100, 3);
    StoreHash(table, 5, 1, 1, 22, 43, 5, HashTypeFailHigh, 100, 3);
    StoreHash(table, 6, 1, 1, 22, 43, 2, HashTypeFailLow, 100, 3);
    // Depth 1 loses against the stored depth 2 and goes to 1000 - 6 = 994. Slot 6 then ages from 2
    // to 1, while 994 keeps depth 1.
    StoreHash(table, 6, 1, 1, 22, 43, 1, HashTypeFailLow, 100, 3);  // to 994
    table.HashFlags[750] = 1 * 64 + 7;  // slot q itself is aged too
    AgeHash(table);
    EXPECT_EQ(table.HashFlags[0], 0 * 64 + 0);
    EXPECT_EQ(table.HashFlags[5], 1 * 64 + 4);
    EXPECT_EQ(table.HashFlags[6], 2 * 64 + 1);
    EXPECT_EQ(table.HashFlags[750], 1 * 64 + 6);
    EXPECT_EQ(table.HashFlags[994], 2 * 64 + 1) << "the secondary region is not aged";
    // Slot 100 was never stored and keeps its cleared flags through ageing.
    EXPECT_EQ(table.HashFlags[100], HashClearedFlags);
}

// ---------------------------------------------------------------------------
// Probe
//
// A top knight on 22 (22-43 is a top move) and a bottom knight on 97
// (97-76 is a bottom move).  The node's key is 10 with lock 1111, check 1.

class ProbeTest : public HashTableTest {
protected:
    // Every ply probes key 10 with lock 1111 and check 1, so one stored entry serves any ply.
    // BestScore 7777, LegalCountdown 3 and LastMoveIndex 9 are marks that show whether a probe
    // wrote the node's result. Horizon and iteration are 4, with no check credit, repetition or
    // null-move flag.
    void SetUp() override {
        HashTableTest::SetUp();
        pos = testing::FromSquares({{22, TopKnight}, {97, BottomKnight}, {25, TopKing}, {95, BottomKing}});
        state = testing::QuietSearchState();
        for (int p = 0; p < PlyCount; ++p) {
            state.PlyKey[p] = 10;
            state.PlyLock[p] = 1111;
            state.PlyLock8[p] = 1;
            state.BestScore[p] = 7777;
            state.LegalCountdown[p] = 3;
            state.PlyBound[p] = 0;
            pos->LastMoveIndex[p] = 9;
        }
        state.NominalHorizon = 4;
        state.IterationDepth = 4;
        state.CheckCredit.fill(0);
        state.RepetitionCount = 0;
        state.AvoidNullMove = 0;
    }
    // Sets the position's current ply to the probed ply and returns 1 when the probe cuts.
    std::uint8_t Top(int ply) {
        pos->CurrentPly = static_cast<std::uint8_t>(ply);
        return detail::ProbeNode<Side::Top>(table, *pos, state, ply) ? 1 : 0;
    }
    std::uint8_t Bottom(int ply) {
        pos->CurrentPly = static_cast<std::uint8_t>(ply);
        return detail::ProbeNode<Side::Bottom>(table, *pos, state, ply) ? 1 : 0;
    }
    std::unique_ptr<Position> pos;
    SearchState state;
};

// A cut writes the node's result: score 55, no moves left to search (NoMoves, countdown 250), and
// the stored move as the hash move.
TEST_F(ProbeTest, ExactEntryCutsAndSetsTheNodeResult) {
    // Ply 3, horizon 4: the entry needs depth 4 + 0 + 1 - 3 = 2.
    StoreHash(table, 10, 1111, 1, 22, 43, 2, HashTypeExact, 55, 3);
    EXPECT_EQ(Top(3), 1);
    EXPECT_EQ(state.BestScore[3], 55);
    EXPECT_EQ(pos->LastMoveIndex[3], NoMoves);
    EXPECT_EQ(state.LegalCountdown[3], 250);
    EXPECT_EQ(state.HashMove, (MovePair{22, 43}));
}

struct DepthCase {
    const char* name;
    int ply;
    int checkCredit;
    std::uint8_t depth;
    int cut;
};

class ProbeDepth : public ProbeTest, public ::testing::WithParamInterface<DepthCase> {};

// Needed depth = horizon + credit / 16 + 1 - ply, with at least one ply beyond the horizon.
// Without a cut, BestScore keeps its 7777 mark.
TEST_P(ProbeDepth, NeededDepth) {
    const DepthCase& c = GetParam();
    state.CheckCredit[c.ply] = static_cast<std::int16_t>(c.checkCredit);
    StoreHash(table, 10, 1111, 1, 22, 43, c.depth, HashTypeExact, 55, 3);
    EXPECT_EQ(Top(c.ply), c.cut);
    EXPECT_EQ(state.HashMove, (MovePair{22, 43})) << "a matching entry always gives its move";
    EXPECT_EQ(state.BestScore[c.ply], c.cut ? 55 : 7777);
}

// At horizon ply 4: 4 + 0 + 1 - 4 = 1, so depth 1 cuts. At ply 6 the formula gives -1, but depth 0
// still fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeDepth,
    ::testing::Values(DepthCase{"ShallowerThanNeeded", 3, 0, 1, 0},
                      // Credit 32/16 = 2 plies more: 4 + 2 + 1 - 3 = 4.
                      DepthCase{"CheckCreditRaisesTheNeed", 3, 32, 3, 0},
                      DepthCase{"CheckCreditMet", 3, 32, 4, 1},
                      // 15/16 truncates to 0.
                      DepthCase{"CreditBelowAPlyDoesNotCount", 3, 15, 2, 1},
                      // Beyond the horizon one ply of depth is needed.
                      DepthCase{"BeyondHorizonDepthOne", 6, 0, 1, 1},
                      DepthCase{"BeyondHorizonDepthZero", 6, 0, 0, 0},
                      DepthCase{"AtHorizon", 4, 0, 1, 1}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

struct BoundCase {
    const char* name;
    bool top;
    std::uint8_t type;
    int score;
    int bound1, bound2;  // PlyBound[p - 1], PlyBound[p - 2]
    int cut;
    int avoidNull;
};

class ProbeBounds : public ProbeTest, public ::testing::WithParamInterface<BoundCase> {};

// Top probes at ply 3, bottom at ply 4. Depth 9 always meets the need, so only the score and the
// bounds decide. Bottom entries use the bottom knight's move 97-76 so that the move is valid for
// that side.
TEST_P(ProbeBounds, ComparisonsBySide) {
    const BoundCase& c = GetParam();
    const int p = c.top ? 3 : 4;
    state.PlyBound[p - 1] = static_cast<std::int16_t>(c.bound1);
    state.PlyBound[p - 2] = static_cast<std::int16_t>(c.bound2);
    if (c.top)
        StoreHash(table, 10, 1111, 1, 22, 43, 9, c.type, static_cast<std::int16_t>(c.score), 3);
    else
        StoreHash(table, 10, 1111, 1, 97, 76, 9, c.type, static_cast<std::int16_t>(c.score), 3);
    EXPECT_EQ(c.top ? Top(p) : Bottom(p), c.cut);
    EXPECT_EQ(state.AvoidNullMove, c.avoidNull);
}

// Top: fail-high cuts at score >= PlyBound[p-1], fail-low at score <= PlyBound[p-2]. Bottom
// mirrors this: fail-high at <=, fail-low at >=. A fail-low that cuts also sets AvoidNullMove. No
// bound never cuts, even with 50 inside -500..500.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeBounds,
    ::testing::Values(BoundCase{"TopFailHighAtBound", true, 1, 100, 100, -100, 1, 0},
                      BoundCase{"TopFailHighBelowBound", true, 1, 99, 100, -100, 0, 0},
                      BoundCase{"TopFailLowAtBound", true, 2, -100, 100, -100, 1, 1},
                      BoundCase{"TopFailLowAboveBound", true, 2, -99, 100, -100, 0, 0},
                      BoundCase{"BottomFailHighAtBound", false, 1, -100, -100, 100, 1, 0},
                      BoundCase{"BottomFailHighAboveBound", false, 1, -99, -100, 100, 0, 0},
                      BoundCase{"BottomFailLowAtBound", false, 2, 100, -100, 100, 1, 1},
                      BoundCase{"BottomFailLowBelowBound", false, 2, 99, -100, 100, 0, 0},
                      BoundCase{"NoBoundNeverCuts", true, 3, 50, -500, 500, 0, 0},
                      BoundCase{"BottomExact", false, 0, -40, -100, 100, 1, 0}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST_F(ProbeTest, FailLowSetsAvoidNullMoveWhateverTheDepth) {
    state.PlyBound[1] = -100;
    // Depth 0 is short of the 2 needed at ply 3, yet -150 <= PlyBound[1] = -100, so the flag is
    // set without a cut.
    StoreHash(table, 10, 1111, 1, 22, 43, 0, HashTypeFailLow, -150, 3);
    EXPECT_EQ(Top(3), 0);
    EXPECT_EQ(state.AvoidNullMove, 1);
}

TEST_F(ProbeTest, RepetitionOrDrawScoreGivesNoCut) {
    // An exact 0 at ample depth gives only its move. The next store, exact at equal depth,
    // replaces it. Score 40 then cuts only while RepetitionCount is 0.
    StoreHash(table, 10, 1111, 1, 22, 43, 9, HashTypeExact, 0, 3);
    EXPECT_EQ(Top(3), 0);
    EXPECT_EQ(state.HashMove, (MovePair{22, 43}));
    StoreHash(table, 10, 1111, 1, 22, 43, 9, HashTypeExact, 40, 3);
    state.RepetitionCount = 1;
    EXPECT_EQ(Top(3), 0);
    state.RepetitionCount = 0;
    EXPECT_EQ(Top(3), 1);
}

TEST_F(ProbeTest, LockOrCheckMismatchIsNoMatch) {
    // The second store is exact at equal depth and replaces the first, so each probe sees exactly
    // one mismatching entry and 990 stays empty.
    StoreHash(table, 10, 1112, 1, 22, 43, 9, HashTypeExact, 40, 3);
    EXPECT_EQ(Top(3), 0);
    EXPECT_EQ(state.HashMove, (MovePair{21, 21}));
    StoreHash(table, 10, 1111, 2, 22, 43, 9, HashTypeExact, 40, 3);
    EXPECT_EQ(Top(3), 0);
    EXPECT_EQ(state.HashMove, (MovePair{21, 21}));
}

TEST_F(ProbeTest, MateScoreReadsRelativeToTheProbingPly) {
    // Stored as 31506; the probe subtracts its ply: 31506 - 5 = 31501 at ply 5, and 31506 - 7 =
    // 31499 at ply 7.
    StoreHash(table, 10, 1111, 1, 22, 43, 9, HashTypeExact, 31500, 6);
    EXPECT_EQ(Top(5), 1);
    EXPECT_EQ(state.BestScore[5], 31501);
    StoreHash(table, 10, 1111, 1, 22, 43, 9, HashTypeExact, 31500, 6);
    EXPECT_EQ(Top(6 + 1), 1);
    EXPECT_EQ(state.BestScore[7], 31499);
}

TEST_F(ProbeTest, MateScoreStoredAtPly6) {
    // 31500 stored at ply 6 reads 31500 at ply 6 and 31502 at ply 4.
    StoreHash(table, 10, 1111, 1, 97, 76, 9, HashTypeExact, 31500, 6);
    EXPECT_EQ(Bottom(6), 1);
    EXPECT_EQ(state.BestScore[6], 31500);
    EXPECT_EQ(Bottom(4), 1);
    EXPECT_EQ(state.BestScore[4], 31502);
    // Key 11 keeps the negative entry in its own slot; -31506 + 4 = -31502.
    StoreHash(table, 11, 1111, 1, 97, 76, 9, HashTypeExact, -31500, 6);
    state.PlyKey[4] = 11;
    EXPECT_EQ(Bottom(4), 1);
    EXPECT_EQ(state.BestScore[4], -31502);
}

TEST_F(ProbeTest, InvalidMoveGivesNoCutButItsMove) {
    // 22-44 is no knight move.
    StoreHash(table, 10, 1111, 1, 22, 44, 9, HashTypeExact, 40, 3);
    EXPECT_EQ(Top(3), 0);
    EXPECT_EQ(state.HashMove, (MovePair{22, 44}));
    EXPECT_EQ(state.BestScore[3], 7777);
    EXPECT_EQ(pos->LastMoveIndex[3], 9);
}

TEST_F(ProbeTest, AfterAgeingDepthOneNoLongerServes) {
    // At ply 6 one ply of depth is needed; ageing lowers the stored depth from 1 to 0.
    StoreHash(table, 10, 1111, 1, 22, 43, 1, HashTypeExact, 40, 3);
    EXPECT_EQ(Top(6), 1);
    AgeHash(table);
    EXPECT_EQ(Top(6), 0);
}

TEST_F(ProbeTest, SecondarySlotCutsWithItsOwnMove) {
    // Primary: a fail-high 50 that does not reach the bound 100, move 22-43.
    // Secondary (990): an Exact 70 with move 22-41.
    state.PlyBound[2] = 100;
    StoreHash(table, 10, 1111, 1, 22, 43, 5, HashTypeFailHigh, 50, 3);
    // Depth 4 loses against 5 and goes to 990. The primary's fail-high 50 stays below PlyBound[2]
    // = 100, so the secondary's exact 70 with depth 4 >= 2 cuts.
    StoreHash(table, 10, 1111, 1, 22, 41, 4, HashTypeExact, 70, 3);
    ASSERT_EQ(table.HashTo[990], 41);
    EXPECT_EQ(Top(3), 1);
    EXPECT_EQ(state.BestScore[3], 70);
    EXPECT_EQ(state.HashMove, (MovePair{22, 43})) << "the primary slot matched first";
}

TEST_F(ProbeTest, SecondaryMoveIsValidatedForTheCut) {
    state.PlyBound[2] = 100;
    StoreHash(table, 10, 1111, 1, 22, 43, 5, HashTypeFailHigh, 50, 3);
    // The secondary alone could cut; with its move invalid nothing cuts, and the primary's move
    // stays the hash move.
    StoreHash(table, 10, 1111, 1, 22, 42, 4, HashTypeExact, 70, 3);  // 22-42 is no knight move
    EXPECT_EQ(Top(3), 0);
    EXPECT_EQ(state.HashMove, (MovePair{22, 43}));
}

TEST_F(ProbeTest, SecondaryGivesTheMoveWhenPrimaryDoesNotMatch) {
    StoreHash(table, 10, 1111, 1, 22, 43, 9, HashTypeExact, 50, 3);
    StoreHash(table, 10, 1111, 1, 22, 41, 1, HashTypeExact, 70, 3);  // to 990
    // Exact against exact at equal depth: 4444 takes slot 10 and 1111 is dropped. 990 still holds
    // 22-41 for lock 1111, so only the secondary matches.
    StoreHash(table, 10, 4444, 4, 22, 43, 9, HashTypeExact, 50, 3);  // primary now another position
    EXPECT_EQ(Top(3), 0) << "depth 1 is not enough at ply 3";
    EXPECT_EQ(state.HashMove, (MovePair{22, 41}));
}

TEST_F(ProbeTest, BottomNeverCutsAtPly2BeyondIteration2) {
    // Exact, depth 9, valid move: only the iteration depth decides below.
    StoreHash(table, 10, 1111, 1, 97, 76, 9, HashTypeExact, 40, 3);
    state.IterationDepth = 3;
    EXPECT_EQ(Bottom(2), 0);
    EXPECT_EQ(state.HashMove, (MovePair{97, 76}));
    state.IterationDepth = 2;
    EXPECT_EQ(Bottom(2), 1);
    // Replaces the bottom entry (equal depth, exact) with the top knight's move, so that the top
    // probe sees a valid move.
    StoreHash(table, 10, 1111, 1, 22, 43, 9, HashTypeExact, 40, 3);
    state.IterationDepth = 3;
    EXPECT_EQ(Top(2), 1) << "the top side's probe has no such rule";
}

}  // namespace
}  // namespace tarvolen
