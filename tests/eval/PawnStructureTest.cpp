// Pawn structure terms worked out by hand (top side positive), and the pawn
// table: keys, store, hit, and reuse across a turn of the board.
// rho = relative row (1 on the start row, 6 one step before promotion).
// Board as set up: a8 = 21, h1 = 98, lower case (Black) is the top side.
#include <gtest/gtest.h>

#include <random>

#include "eval/EvalFixture.h"
#include "position/MakeMove.h"
#include "support/EngineFixture.h"

namespace tarvolen::testing {
namespace {

TEST(EvalPawns, StructureTermsByHand) {
    struct Case {
        const char* fen;
        bool turn;
        int expected;
    };
    const Case cases[] = {
        // Everything cancels: one island each, no passed, no doubled.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, 0},
        // Top a2 (rho 6), alone: passed (36 + 12 + 14) / 2 = 31; edge -7;
        // isolated -1; no neighbour -1; island -2.
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", false, 20},
        // Top d5, d3, bottom e4.  Centre: top d5 +6, bottom e4 +6.  Islands
        // cancel.  d5 is stopped by e4; d3 (rho 5) is passed: 49 / 2 = 24;
        // e4 is not (d5 ahead of it).  Column d: doubled -8, isolated -2,
        // backward -2 -2; column e: isolated -1, backward -2 (counts +3).
        // 24 - 14 + 3.
        {"4k3/8/8/3p4/4P3/3p4/8/4K3 b - - 0 1", false, 13},
        // Connected passers d2 e2 (rho 6): (288 / 10 + 12) = 40 each; island -2.
        // Not backward: the neighbour's rearmost pawn is level, not ahead.
        {"4k3/8/8/8/8/8/3pp3/4K3 b - - 0 1", false, 78},
        // d6 (44: +2) and e5 (55: +6); island -2; passers with a neighbour:
        // rho 2: 32 / 10 + 12 = 15, rho 3: 72 / 10 + 12 = 19; d6 is backward
        // (c free, e5 ahead of it): -2.
        {"4k3/8/3p4/4p3/8/8/8/4K3 b - - 0 1", false, 38},
        // Top c5 (53) with Flipped 0 is the real c-pawn two steps up: +2;
        // island -2; passed rho 3 alone 29 / 2 = 14; column 2: -2, isolated
        // -1, backward -2.
        {"4k3/8/8/2p5/8/8/8/4K3 b - - 0 1", false, 9},
        // The same internal square 53 turned (White f4): no c-pawn term.
        {"4k3/8/8/8/5P2/8/8/4K3 w - - 0 1", true, 7},
        // Turned, White c4 is the top pawn on 56: the c-pawn term again,
        // column 5 costs -2 like column 2.
        {"4k3/8/8/8/2P5/8/8/4K3 w - - 0 1", true, 9},
        // Bottom a2 b2 d2 f2 g2 (rho 1): islands -6; passed 12 12 8 12 12;
        // columns b -4, d -1 -2, f -2, g -4; a -7.  Bottom total 30.
        {"4k3/8/8/8/8/8/PP1P1PP1/4K3 w - - 0 1", false, -30},
        // Top a7 a6 b5: island -2; passed a6 (15) a7 ((0 + 12) / 2 = 6) b5 (19);
        // column b -4; column a: -14, doubled -8, b5 ahead of both: -1 -1.
        {"4k3/p7/p7/1p6/8/8/8/4K3 b - - 0 1", false, 10},
        // Top e4 and bottom d4 side by side: neither is ahead of the other,
        // both passed: top rho 4: 38 / 2 = 19, bottom rho 3: 29 / 2 = 14.
        // Centre +6 each; islands, isolated and backward cancel.
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - - 0 1", false, 5},
        // Doubled passers h2 (j = 1: 31) and h4 (j = 2: 38 / 4 = 9); island
        // -2; edge -14, doubled -8, isolated -2, no neighbour -1 -1.
        {"4k3/8/8/8/7p/8/7p/4K3 b - - 0 1", false, 12},
    };
    for (const Case& c : cases) {
        EvalBoard b;
        ASSERT_TRUE(b.set(c.fen));
        if (c.turn) b.turn();
        EXPECT_EQ(PawnStructure(b.board(), b.scan(), b.e.game.position().Flipped), c.expected)
            << c.fen << (c.turn ? " turned" : "");
        EXPECT_EQ(PawnStructureByColumns(b.board(), b.scan(), b.e.game.position().Flipped), c.expected)
            << "column by column: " << c.fen << (c.turn ? " turned" : "");
    }
}

// The evaluation's pawn structure (from the sets) against the column-by-
// column walk, on random pawn placements: any row, edge rows included, up
// to a full column, sparse and crowded, under both turns.
TEST(EvalPawns, SetsGiveTheColumnByColumnTerms) {
    std::mt19937 rng(8086u);
    for (int i = 0; i < 20000; ++i) {
        Board board;
        board.fill(Border);
        const int density = 5 + static_cast<int>(rng() % 60);
        const bool middleRowsOnly = rng() % 2 == 0;
        ScanRecord record{};
        for (int idx = 0; idx < 64; ++idx) {
            PieceCode code = Empty;
            const int row = idx / 8;
            if ((!middleRowsOnly || (row > 0 && row < 7)) && static_cast<int>(rng() % 100) < density)
                code = rng() % 2 == 0 ? TopPawn : BottomPawn;
            board[SquareOfIdx(idx)] = code;
            if (code == TopPawn) record.side[0].pawns |= IdxBit(idx);
            if (code == BottomPawn) record.side[1].pawns |= IdxBit(idx);
        }
        for (const std::uint8_t flipped : {0, 1})
            ASSERT_EQ(PawnStructure(board, record, flipped), PawnStructureByColumns(board, record, flipped))
                << "board " << i << " flipped " << int{flipped};
    }
}

TEST(EvalPawnTable, KeysFromTheKeyTables) {
    struct Case {
        const char* fen;
        std::uint32_t slot;
        std::uint16_t lock;
        std::uint8_t check;
    };
    const Case cases[] = {
        // Top a2, idx 48: IndexKeys 331855 mod 200000; LockKeys 1393;
        // 1393 / 2000 = 0.
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", 131855, 1393, 0},
        // Bottom e2, idx 52, eleven times: 935330 -> 135330; 210529 ->
        // lock 210529 - 192000 = 18529, check 105.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 135330, 18529, 105},
        // Both: 1267185 -> 67185; 211922 -> 19922, 105.
        {"4k3/8/8/8/8/8/p3P3/4K3 w - - 0 1", 67185, 19922, 105},
        // No pawns: all zero, which an untouched slot matches.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EvalBoard b;
        ASSERT_TRUE(b.set(c.fen));
        const PawnKey key = PawnKeyOf(b.scan());
        EXPECT_EQ(key.slot, c.slot) << c.fen;
        EXPECT_EQ(key.lock, c.lock) << c.fen;
        EXPECT_EQ(key.check, c.check) << c.fen;
    }
}

// Clearing empties a stored entry however often the table was cleared
// before the store, and once more after a clear and a new store.
TEST(EvalPawnTable, ClearEmptiesStoredEntries) {
    EvalBoard b;
    ASSERT_TRUE(b.set("4k3/8/8/8/8/8/p7/4K3 b - - 0 1"));
    PawnTable& table = b.e.eval.Pawns;
    ASSERT_TRUE(table.allocated());
    for (int round = 0; round < 2; ++round) {
        table.clear();
        table.clear();
        ASSERT_EQ(table.Entries[131855].lock, 0);
        b.evaluate();
        ASSERT_EQ(table.Entries[131855].lock, 1393);
        table.clear();
        EXPECT_EQ(table.Entries[131855].lock, 0);
        EXPECT_EQ(table.Entries[131855].score, 0);
        b.evaluate();
    }
}

TEST(EvalPawnTable, EvaluationStoresAndTheNextOneHits) {
    EvalBoard b;
    ASSERT_TRUE(b.set("4k3/8/8/8/8/8/p7/4K3 b - - 0 1"));
    PawnTable& table = b.e.eval.Pawns;
    ASSERT_TRUE(table.allocated());
    EXPECT_EQ(table.Entries[131855].lock, 0);

    EXPECT_EQ(b.evaluate(), 213);
    EXPECT_EQ(table.Entries[131855].lock, 1393);
    EXPECT_EQ(table.Entries[131855].check, 0);
    EXPECT_EQ(table.Entries[131855].score, 20);

    // The next evaluation takes the stored score: a changed entry shows.
    // 70 instead of 20: T = 101 + 140 = 241, balance +10; the drive: T = 261,
    // +26; 101 + 106 x 2.
    table.Entries[131855].score = 70;
    EXPECT_EQ(b.evaluate(), 313);

    // Another position with the same pawns finds the same entry.
    ASSERT_TRUE(b.set("r3k3/8/8/8/8/8/p7/4K3 b - - 0 1"));
    const ScanRecord record = b.scan();
    EXPECT_EQ(PawnKeyOf(record).slot, 131855u);
    EXPECT_EQ(ProbePawnStructure(table, b.board(), record, b.e.game.position().Flipped), 70);
}

TEST(EvalPawnTable, StartPositionFillsItsSlotWithZero) {
    EvalBoard b;
    ASSERT_TRUE(b.set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    const PawnKey key = PawnKeyOf(b.scan());
    ASSERT_TRUE(key.lock != 0 || key.check != 0);
    EXPECT_EQ(b.evaluate(), -1);
    EXPECT_EQ(b.e.eval.Pawns.Entries[key.slot].lock, key.lock);
    EXPECT_EQ(b.e.eval.Pawns.Entries[key.slot].check, key.check);
    EXPECT_EQ(b.e.eval.Pawns.Entries[key.slot].score, 0);
}

TEST(EvalPawnTable, TurnedBoardReusesTheStoredScoreWithItsCPawnTerm) {
    // Top pawn on 53 with Flipped 0 is the real c5 pawn: structure 9.
    EvalBoard b;
    ASSERT_TRUE(b.set("4k3/8/8/2p5/8/8/8/4K3 b - - 0 1"));
    const ScanRecord first = b.scan();
    EXPECT_EQ(ProbePawnStructure(b.e.eval.Pawns, b.board(), first, b.e.game.position().Flipped), 9);

    // The same internal pawn configuration under Flipped 1 (White f4, turned):
    // computed afresh it is 7, but the table is keyed without the orientation
    // and hands back the stored 9.
    ASSERT_TRUE(b.set("4k3/8/8/8/5P2/8/8/4K3 w - - 0 1"));
    b.turn();
    ASSERT_EQ(b.board()[53], TopPawn);
    const ScanRecord second = b.scan();
    EXPECT_EQ(PawnKeyOf(second).slot, PawnKeyOf(first).slot);
    EXPECT_EQ(PawnStructure(b.board(), second, b.e.game.position().Flipped), 7);
    EXPECT_EQ(ProbePawnStructure(b.e.eval.Pawns, b.board(), second, b.e.game.position().Flipped), 9);
}

TEST(EvalPawnTable, NewGameEmptiesTheTable) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("setboard 4k3/8/8/8/8/8/p7/4K3 b - - 0 1");
    CopyGameToSearch(e.game.position());
    Evaluate(e.game.position(), e.eval, e.settings);
    ASSERT_EQ(e.eval.Pawns.Entries[131855].lock, 1393);
    t.command("new");
    EXPECT_EQ(e.eval.Pawns.Entries[131855].lock, 0);
    EXPECT_EQ(e.eval.Pawns.Entries[131855].score, 0);
}

}  // namespace
}  // namespace tarvolen::testing
