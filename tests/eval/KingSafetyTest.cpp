// King safety, worked out by hand, from the scored king's own point of view.
// K = (column, row) of that king; u = the enemy's pieceUnits, h = 2u / 3.
// Board as set up: a8 = 21, h1 = 98, lower case (Black) is the top side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "eval/EvalFixture.h"

namespace tarvolen::testing {
namespace {

struct Case {
    const char* fen;
    Side side;
    int expected;
};

void Check(const Case& c) {
    EvalBoard b;
    ASSERT_TRUE(b.set(c.fen));
    const ScanRecord record = b.scan();
    const int got = c.side == Side::Top ? KingSafety<Side::Top>(b.board(), record)
                                        : KingSafety<Side::Bottom>(b.board(), record);
    EXPECT_EQ(got, c.expected) << c.fen << (c.side == Side::Top ? " top" : " bottom");
}

TEST(EvalKingSafety, EnemyQueenAndPiecesNearTheKing) {
    const Case cases[] = {
        // K g8 (6,0) behind f7 g7 h7; enemy Q d1, R a1, B c1, B f1: u = 20.
        // The attackers find nothing (queen 3 columns and 7 rows away,
        // bishops and rook too far); shelter: -6 x (1 + 0), no gaps, no
        // missing pawn.
        {"6k1/5ppp/8/8/8/8/8/R1BQKB2 w - - 0 1", Side::Top, -6},
        // K e8 (4,0), queen at home on f1 (96): +5; dc = 1: -1; u = 9.
        {"4k3/8/8/8/8/8/8/4KQ2 b - - 0 1", Side::Top, 4},
        // Queen on a1 (91): +3, column 0: +3; on the other wing: +2.
        {"4k3/8/8/8/8/8/8/Q3K3 b - - 0 1", Side::Top, 8},
        // Queen on f7 next to the king: dc 1, dr 1, |dc - dr| 0, both < 4.
        {"4k3/5Q2/8/8/8/8/8/4K3 b - - 0 1", Side::Top, -4},
        // K g8; queen on c2 (column 2, row 6): other wing, but that square
        // earns nothing; dc 4, dr 6.
        {"6k1/8/8/8/8/8/2Q5/4K3 b - - 0 1", Side::Top, 0},
        // Queen on c3: other wing +2; dc 4, dr 5: |dc - dr| < 2: -1.
        {"6k1/8/8/8/8/2Q5/8/4K3 b - - 0 1", Side::Top, 1},
        // Bottom K b1 (1,7) against a top queen on f7 (column 5, row 1, the
        // mirror of row 6): nothing; on f6 +2 - 1.
        {"7k/5q2/8/8/8/8/8/1K6 w - - 0 1", Side::Bottom, 0},
        {"7k/8/5q2/8/8/8/8/1K6 w - - 0 1", Side::Bottom, 1},
        // With Q a1 the base is 3 + 3 + 2 = 8; a knight, bishop or rook lifts
        // u over 11 and the shelter terms cost -6 x (3 + 0) = -18 (K e8: no wing): -10.
        // Knight d6: dc 1, dr 2: -1, -1.
        {"4k3/8/3N4/8/8/8/8/Q3K3 b - - 0 1", Side::Top, -12},
        // Knight c5: dc 2, dr 3: -1.
        {"4k3/8/8/2N5/8/8/8/Q3K3 b - - 0 1", Side::Top, -11},
        // Knight a5: dc 4: nothing.
        {"4k3/8/8/N7/8/8/8/Q3K3 b - - 0 1", Side::Top, -10},
        // Knight h7: dc 3, dr 1: -1.
        {"4k3/7N/8/8/8/8/8/Q3K3 b - - 0 1", Side::Top, -11},
        // Bishop c6: dc 2, dr 2: -1.  b5: dc 3, dr 3: nothing.  d7: -1.
        {"4k3/8/2B5/8/8/8/8/Q3K3 b - - 0 1", Side::Top, -11},
        {"4k3/8/8/1B6/8/8/8/Q3K3 b - - 0 1", Side::Top, -10},
        {"4k3/3B4/8/8/8/8/8/Q3K3 b - - 0 1", Side::Top, -11},
        // Rook e4: dc 0: -1 (dr 4).  Rook d7: dc 1, dr 1: -2.
        {"4k3/8/8/8/4R3/8/8/Q3K3 b - - 0 1", Side::Top, -11},
        {"4k3/3R4/8/8/8/8/8/Q3K3 b - - 0 1", Side::Top, -12},
    };
    for (const Case& c : cases) Check(c);
}

TEST(EvalKingSafety, ShelterWhileTheEnemyHasItsQueen) {
    const Case cases[] = {
        // Enemy Q d1 and R a1: u = 14, h = 9; neither is near K g8.
        // -6 x (1 + 0); gaps on 7, 6, 5: -(9 + 9 + 3); no g7 -6, no h7 -5.
        {"6k1/8/8/8/8/8/8/R2QK3 b - - 0 1", Side::Top, -38},
        // K h8 (28): closeness 0; -(9 + 9 + 3 + 7); -6; -5.
        {"7k/8/8/8/8/8/8/R2QK3 b - - 0 1", Side::Top, -39},
        // One own rook f8 between king and centre: +7.
        {"5rk1/8/8/8/8/8/8/R2QK3 b - - 0 1", Side::Top, -31},
        // Two own rooks e8 f8, both inside: +7.
        {"4rrk1/8/8/8/8/8/8/R2QK3 b - - 0 1", Side::Top, -31},
        // Two rooks, one on h8 outside: nothing.
        {"5rkr/8/8/8/8/8/8/R2QK3 b - - 0 1", Side::Top, -38},
        // Own bishop on g7 (37): +4, the pawn is still missing.
        {"6k1/6b1/8/8/8/8/8/R2QK3 b - - 0 1", Side::Top, -34},
        // Storming pawns: f4 advance 2 / 2, g5 advance 3, h2 advance 0.
        {"6k1/8/8/6P1/5P2/8/7P/R2QK3 b - - 0 1", Side::Top, -42},
        // g3 behind g5 changes nothing: the most advanced pawn counts.
        {"6k1/8/8/6P1/5P2/6P1/7P/R2QK3 b - - 0 1", Side::Top, -42},
        // f7 g7 h6: no gap (h6 is row 2), h7 missing -5; -6 for the centre.
        {"6k1/5pp1/7p/8/8/8/8/R2QK3 b - - 0 1", Side::Top, -11},
        // Left wing, K b8 (1,0), enemy Q d1 R h1: -6 x (1 + 0);
        // -(9 + 9 + 3); no b7 -6, no a7 -5.
        {"1k6/8/8/8/8/8/8/3QK2R b - - 0 1", Side::Top, -38},
        // K a8 (21): -(9 + 9 + 3 + 7) - 6 - 5.
        {"k7/8/8/8/8/8/8/3QK2R b - - 0 1", Side::Top, -39},
        // b5 advance 3, a4 advance 2, c3 advance 1 / 2 = 0.
        {"1k6/8/8/1P6/P7/2P5/8/3QK2R b - - 0 1", Side::Top, -43},
        // Own rook c8 (column 2 > 1): +7.
        {"1kr5/8/8/8/8/8/8/3QK2R b - - 0 1", Side::Top, -31},
        // u = 9: the attacker terms only, and they find nothing.
        {"6k1/8/8/8/8/8/8/3QK3 b - - 0 1", Side::Top, 0},
        // u = 12 (knight a1 far away), h = 8: -6 - (8 + 8 + 3) - 6 - 5.
        {"6k1/8/8/8/8/8/8/N2QK3 b - - 0 1", Side::Top, -36},
        // The bottom king g1 (6,7) behind f2 g2 h2 against Q d8, R a8, B c8,
        // B f8 (u = 20): -6 x (1 + 0) only.
        {"r1bqkb2/8/8/8/8/8/5PPP/6K1 w - - 0 1", Side::Bottom, -6},
        // Bottom king g1 without pawns, top Q d8 R a8 (u = 14, h = 9) and
        // top pawns f5 (advance 2 / 2), g4 (3), h3 (4):
        // -6 - (9 + 9 + 3) - 6 - 5 - 8.
        {"r2qk3/8/8/5p2/6p1/7p/8/6K1 w - - 0 1", Side::Bottom, -46},
    };
    for (const Case& c : cases) Check(c);
}

TEST(EvalKingSafety, EnemyWithoutQueen) {
    const Case cases[] = {
        // u = 5 + 3 + 3 = 11 <= 13: the king goes to the centre, e5 (4,3): 3 + 3.
        {"8/8/8/4k3/8/8/8/RBN1K3 b - - 0 1", Side::Top, 6},
        // u = 16: -(1 + 0); gaps on 6 and 7: -(2 + 2).
        {"6k1/8/8/8/8/8/8/RBN1K2R b - - 0 1", Side::Top, -5},
        // K h8: -(0 + 0); -(2 + 2 + 1).
        {"7k/8/8/8/8/8/8/RBN1K2R b - - 0 1", Side::Top, -5},
        // g7 h7 and the own rook f8: -1 + 1.
        {"5rk1/6pp/8/8/8/8/8/RBN1K2R b - - 0 1", Side::Top, 0},
        // Enemy pawns f3 (advance 1 / 3 = 0), g5 (3 / 3), h6 (4 / 3): -2.
        {"6k1/8/7P/6P1/8/5P2/8/RBN1K2R b - - 0 1", Side::Top, -7},
        // u = 13 exactly: to the centre, g8: 1 + 0.
        {"6k1/8/8/8/8/8/8/RB2K2R b - - 0 1", Side::Top, 1},
        // u = 14: the shelter terms again.
        {"6k1/8/8/8/8/8/8/RBNBK3 b - - 0 1", Side::Top, -5},
        // Left wing K b8 with a7 b7 and the own rook c8: -(1 + 0) - 0 + 1.
        {"1kr5/pp6/8/8/8/8/8/RBN1K2R b - - 0 1", Side::Top, 0},
    };
    for (const Case& c : cases) Check(c);
}

// The attackers near the king, counted square by square from the zones'
// definitions, on random sets of enemy knights, bishops and rooks.
TEST(EvalKingSafety, ZoneAttackersMatchASquareWalk) {
    std::mt19937_64 rng(1357u);
    for (int i = 0; i < 20000; ++i) {
        SideRecord enemy{};
        // Disjoint random sets, sparse or crowded.
        const SquareSet taken = rng() & rng() & (i % 4 == 0 ? ~SquareSet{0} : rng());
        const SquareSet split = rng();
        enemy.knights = taken & split & rng();
        enemy.bishops = taken & split & ~enemy.knights;
        enemy.rooks = taken & ~split;
        const int kc = static_cast<int>(rng() % 8), kr = static_cast<int>(rng() % 8);
        int expected = 0;
        for (int idx = 0; idx < 64; ++idx) {
            const int dc = std::abs(idx % 8 - kc), dr = std::abs(idx / 8 - kr);
            const SquareSet bit = IdxBit(idx);
            if (enemy.knights & bit) {
                if ((dc <= 3 && dr <= 2) || (dr == 3 && dc <= 2)) ++expected;
                if (dc <= 2 && dr <= 2) ++expected;
            }
            if ((enemy.bishops & bit) && dc <= 3 && dr <= 3 && (dc <= 2 || dr <= 2)) ++expected;
            if (enemy.rooks & bit) expected += (dc <= 1 ? 1 : 0) + (dr <= 1 ? 1 : 0);
        }
        ASSERT_EQ(KingZoneAttackers(enemy, ColumnRowOf(8 * kr + kc)), expected) << "case " << i;
    }
}

TEST(EvalKingSafety, StartPositionBalances) {
    EvalBoard b;
    ASSERT_TRUE(b.set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    const ScanRecord record = b.scan();
    // K e8 (4,0), enemy Q d1 (3,7) at home on 94 (not listed); dc 1: -1;
    // other wing: no.  Enemy knights b1 (dc 3, dr 7) and g1, bishops, rooks:
    // dr 7 everywhere: nothing.  u = 31: -6 x (3 + 0).  Column 4: no wing.
    EXPECT_EQ(KingSafety<Side::Top>(b.board(), record), -19);
    EXPECT_EQ(KingSafety<Side::Bottom>(b.board(), record), -19);
    EXPECT_EQ(KingSafetyBalance(b.board(), record), 0);
}

}  // namespace
}  // namespace tarvolen::testing
