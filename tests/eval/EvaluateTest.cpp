// Material, the lazy exit, the square scan (piece-square values, bishop pair,
// blocked diagonals, mobility), the reduced scan, the random variation and
// whole evaluations of small positions, worked out by hand.
//
// Square names in the comments are internal numbers with Flipped 0: a8 = 21,
// h8 = 28, a1 = 91, h1 = 98; lower case (Black) is the top side.
#include <gtest/gtest.h>

#include "eval/EvalTables.h"
#include "eval/EvalFixture.h"

namespace tarvolen::testing {
namespace {

constexpr const char* StartPosition = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(EvalMaterial, MaterialBalanceSumsPieceValues) {
    struct Case {
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        {StartPosition, 0},
        {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", 480},            // top rook
        {"4k3/8/8/8/8/8/PPPP4/4K2R w - - 0 1", -880},       // bottom rook 480 + 4 pawns 400
        {"3qk3/8/8/8/8/8/8/4K3 b - - 0 1", 960},            // top queen
        {"4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1", -615},         // bottom knight 305 + bishop 310
    };
    for (const Case& c : cases) {
        EvalBoard b;
        ASSERT_TRUE(b.set(c.fen));
        EXPECT_EQ(MaterialBalance(b.e.game.position()), c.expected) << c.fen;
    }
}

TEST(EvalScan, PieceSquareValuesAndMobility) {
    struct Case {
        const char* fen;
        int positional;  // piece-square terms, pair bonus and blocked diagonals
        int mobility;
    };
    const Case cases[] = {
        // Top rook a8 (21), table[0] = 0.  Rays: down 31..91 seven empty, then
        // the border 0; right 22, 23, 24 three empty, then its own king 0.
        {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", 0, 10},
        // As above but a bottom bishop on a1 ends the downward ray: 6 + 2.
        // Bishop a1 (91): 0 occupied neighbours - table[63 - 56] (-4) = +4;
        // its ray b2..h8 seven empty, then the border: mobility 11 - 7.
        {"r3k3/8/8/8/8/8/8/B3K3 b - - 0 1", 4, 4},
        // Bottom knight a1: -KnightSquareTable[7] = +7; targets c2 and b3
        // empty (1 + 1), the other six off the board: 2 / 2 = 1.
        {"4k3/8/8/8/8/8/8/N3K3 b - - 0 1", 7, -1},
        // Top knight b8 (22): table[1] = -4; targets d7, a6, c6: 3 / 2 = 1.
        {"1n2k3/8/8/8/8/8/8/4K3 b - - 0 1", -4, 1},
        // Top bishops c8 (-6) and f8 (-6 + 14 for the pair), no neighbours;
        // each sees 7 empty squares (c8: b7 a6 + d7..h3; f8: e7..a3 + g7 h6).
        {"2b1kb2/8/8/8/8/8/8/4K3 b - - 0 1", 2, 14},
        // Top bishop c8: -6 - 2 neighbours (knight b7, own pawn d7); rays: the
        // knight 2, the own pawn 0.  Bottom knight b7 (idx 9): -table[54] = -2;
        // targets d8 d6 a5 c5 empty: 4 / 2 = 2.  Pawn d7: d6 empty 1.
        // positional -6 - 2 - 2; mobility 2 - 2 + 1.
        {"2b1k3/1N1p4/8/8/8/8/8/4K3 b - - 0 1", -10, 1},
        // Three top bishops a8 (-4), b8 (-5 + 14), c8 (-6, a third earns no
        // bonus); each sees 7 squares.
        {"bbb1k3/8/8/8/8/8/8/4K3 b - - 0 1", -1, 21},
        // Top pawn d5 (54): d4 empty 1 + captures on c4 and e4, 2 each = 5.
        // Bottom pawns c4 and e4: one empty square ahead 1 + the top pawn 2
        // = 3 each.  5 - 3 - 3.
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 b - - 0 1", 0, -1},
        // Queens and kings have neither table nor mobility.
        {"3qk3/8/8/8/8/8/8/3QK3 b - - 0 1", 0, 0},
        // Start: each side knights -4 -4, bishops -6-2 and -6+14-2, rooks 0;
        // mobility 8 pawn steps + two knights with 2 targets each (1 + 1).
        {StartPosition, 0, 0},
    };
    for (const Case& c : cases) {
        EvalBoard b;
        ASSERT_TRUE(b.set(c.fen));
        std::int16_t positional = 0;
        const ScanRecord record = b.scan(positional);
        EXPECT_EQ(positional, c.positional) << c.fen;
        EXPECT_EQ(record.mobility, c.mobility) << c.fen;
    }
}

TEST(EvalScan, RecordsOfTheStartPosition) {
    EvalBoard b;
    ASSERT_TRUE(b.set(StartPosition));
    const ScanRecord r = b.scan();
    for (int s = 0; s < 2; ++s) {
        const SideRecord& side = r.side[s];
        const int backRow = s == 0 ? 0 : 7;
        const int pawnRow = s == 0 ? 1 : 6;
        EXPECT_EQ(side.pieceUnits, 31);  // 9 + 2 x 5 + 2 x 3 + 2 x 3
        EXPECT_EQ(side.menCount, 15);
        EXPECT_EQ(side.hasQueen, 1);
        EXPECT_EQ(side.queen.column, 3);
        EXPECT_EQ(side.queen.row, backRow);
        EXPECT_EQ(side.king.column, 4);
        EXPECT_EQ(side.king.row, backRow);
        const auto at = [&](int row, int column) { return IdxBit(8 * row + column); };
        EXPECT_EQ(side.rookCount, 2);
        EXPECT_EQ(side.rooks, at(backRow, 0) | at(backRow, 7));
        EXPECT_EQ(side.bishopCount, 2);
        EXPECT_EQ(side.bishops, at(backRow, 2) | at(backRow, 5));
        EXPECT_EQ(side.knightCount, 2);
        EXPECT_EQ(side.knights, at(backRow, 1) | at(backRow, 6));
        EXPECT_EQ(side.queens, at(backRow, 3));
        EXPECT_EQ(side.pawns, RowSet(pawnRow));
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(PawnCountOn(side, c), 1);
            EXPECT_EQ(HighestRelativeRow<Side::Top>(side, c), pawnRow);
            EXPECT_EQ(LowestRelativeRow<Side::Bottom>(side, c), 7 - pawnRow);
        }
    }
}

TEST(EvalScan, ReducedScanKeepsOnlyTablesAndPair) {
    struct Case {
        const char* fen;
        int positional;
    };
    const Case cases[] = {
        // c8 bishop -6 with no neighbour count, b7 knight -2; no mobility.
        {"2b1k3/1N1p4/8/8/8/8/8/4K3 b - - 0 1", -8},
        // -6 and -6 + 14.
        {"2b1kb2/8/8/8/8/8/8/4K3 b - - 0 1", 2},
    };
    for (const Case& c : cases) {
        EvalBoard b;
        ASSERT_TRUE(b.set(c.fen));
        ScanRecord record;
        std::int16_t positional = 0;
        ScanReduced(b.board(), record, positional);
        EXPECT_EQ(positional, c.positional) << c.fen;
        EXPECT_EQ(record.mobility, 0) << c.fen;
    }
}

struct WholeCase {
    const char* fen;
    int style;
    int speedMode;
    int expected;
};

TEST(EvalWhole, SmallPositionsByHand) {
    const WholeCase cases[] = {
        // Every term of one side meets its mirror image: 0, returned as -1.
        {StartPosition, 2, 0, -1},
        {StartPosition, 4, 0, -1},
        {StartPosition, 6, 0, -1},
        {StartPosition, 2, 3, -1},
        // Top rook a8 against the bare king.  material 480 + (10 x 2) / 2 = 490.
        // Rook placement: no enemy pawn +1, no own pawn +3 = 4.  King safety:
        // both sides without enemy queen or pieces, +3 each: 0.  No pawns.
        // Balance: T = 490 + 4 x 2 = 498, bottom units 0: +21 -> 25.
        // Driving the lone king: T = 540 > 150; bottom king e1 4 x (0 + 3) + kings
        // 2 x ((7 - 0) + (7 - 7)) = 26 -> 51.  490 + 51 x 2 = 592.
        {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", 2, 0, 592},
        // Style 4: material 480 + 20 = 500; T = 516 -> +21; +26: 500 + 51 x 4.
        {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", 4, 0, 704},
        // Style 6: material 480 + 30 = 510; 510 + 51 x 6.
        {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", 6, 0, 816},
        // Reduced scan: 480 and the table value 0, then the drive +26: 480 + 52.
        {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", 2, 3, 532},
        // Top pawn a2 about to promote.  Mobility: a1 empty 1 -> material 101.
        // Kings +3 each.  Pawns: passed (36 + 12 + 14) / 2 = 31, edge -7,
        // isolated -1, no neighbour -1, island -2 = 20.  Balance: T = 141,
        // +10 -> 30.  The drive: T = 161 > 150, +26 -> 56.  101 + 112.
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", 2, 0, 213},
        // King and bishop against king: the lone minor piece cannot win,
        // material and positional become 0, and 0 is returned as -1.
        {"4k3/8/8/8/8/2b5/8/4K3 b - - 0 1", 2, 0, -1},
        {"4k3/8/8/8/8/2b5/8/4K3 b - - 0 1", 6, 3, -1},
        // Reduced scan with a hemmed-in bishop and a rook on an open column:
        // material 480 + 310 + 100 - 305 = 585; tables: rook a8 0, bishop c8
        // -6, knight b7 -2 = -8.  The drive: T = 569, +26 -> 18.  The lone
        // bottom knight: not against two minor pieces, T > 0.  585 + 36.
        {"r1b1k3/1N1p4/8/8/8/8/8/4K3 b - - 0 1", 2, 3, 621},
    };
    for (const WholeCase& c : cases) {
        EvalBoard b;
        ASSERT_TRUE(b.set(c.fen));
        b.e.settings.SpeculativeStyle = static_cast<std::uint8_t>(c.style);
        b.e.settings.SpeedLimitMode = static_cast<std::uint8_t>(c.speedMode);
        EXPECT_EQ(b.evaluate(), c.expected) << c.fen << " style " << c.style << " mode " << c.speedMode;
        // A second call finds the pawn structure in the table: same score.
        EXPECT_EQ(b.evaluate(), c.expected) << c.fen << " (second call)";
    }
}

TEST(EvalWhole, RandomVariationFollowsInternalSquares) {
    EvalBoard b;
    ASSERT_TRUE(b.set("r3k3/8/8/8/8/8/8/4K3 b - - 0 1"));
    b.e.eval.VaryBonus.fill(0);
    b.e.eval.VaryBonus[21] = 1;   // top rook: +1
    b.e.eval.VaryBonus[25] = -1;  // top king: -1
    b.e.eval.VaryBonus[95] = -1;  // bottom king: -(-1)
    b.e.eval.VaryBonus[55] = 1;   // empty square: nothing
    b.e.settings.VaryMoves = 0;
    EXPECT_EQ(b.evaluate(), 592);  // bonuses ignored
    b.e.settings.VaryMoves = 1;
    // 592's material 490 becomes 491 before the endgame rules; the drive still
    // adds 26: 491 + 51 x 2.
    EXPECT_EQ(b.evaluate(), 593);
}

TEST(EvalLazy, MaterialAloneDecidesOutsideTheWindow) {
    struct Case {
        const char* fen;
        int style;
        int material;
        int margin;  // 75 x style + 140, or + 375 with fewer than 7 men
    };
    const Case cases[] = {
        {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", 2, 480, 525},        // 3 men
        {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", 4, 480, 675},
        {"r3k3/8/8/8/8/8/PPP5/4K3 b - - 0 1", 2, 180, 525},     // 6 men
        {"r3k3/8/8/8/8/8/PPPP4/4K3 b - - 0 1", 2, 80, 290},     // 7 men
        {"r3k3/8/8/8/8/8/PPPP4/4K3 b - - 0 1", 6, 80, 590},
    };
    for (const Case& c : cases) {
        EvalBoard b;
        ASSERT_TRUE(b.set(c.fen));
        b.e.settings.SpeculativeStyle = static_cast<std::uint8_t>(c.style);
        const std::int16_t full = b.evaluate();  // window 32500 / -32500
        ASSERT_NE(full, c.material) << c.fen;

        b.e.eval.LazyUpper = static_cast<std::int16_t>(c.material - c.margin);
        EXPECT_EQ(b.evaluate(), c.material) << c.fen << " at the upper bound";
        b.e.eval.LazyUpper = static_cast<std::int16_t>(c.material - c.margin + 1);
        EXPECT_EQ(b.evaluate(), full) << c.fen << " just inside the upper bound";
        b.e.eval.LazyUpper = 32500;

        b.e.eval.LazyLower = static_cast<std::int16_t>(c.material + c.margin);
        EXPECT_EQ(b.evaluate(), c.material) << c.fen << " at the lower bound";
        b.e.eval.LazyLower = static_cast<std::int16_t>(c.material + c.margin - 1);
        EXPECT_EQ(b.evaluate(), full) << c.fen << " just inside the lower bound";
        b.e.eval.LazyLower = -32500;
    }
}

TEST(EvalLazy, BalancedMaterialOnTheLazyPathIsMinusOne) {
    // Rooks a8 and h1: material 0, 4 men, margin 525.
    EvalBoard b;
    ASSERT_TRUE(b.set("r3k3/8/8/8/8/8/8/4K2R b - - 0 1"));
    ASSERT_NE(b.evaluate(), -1);
    b.e.eval.LazyLower = 525;
    EXPECT_EQ(b.evaluate(), -1);
}

}  // namespace
}  // namespace tarvolen::testing
