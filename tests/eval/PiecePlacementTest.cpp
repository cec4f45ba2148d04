// Rook placement and development terms, worked out by hand (top side positive).
// Squares: a8 = 21 ... h8 = 28, a1 = 91 ... h1 = 98 with the board as set up;
// lower case (Black) is the top side.
#include <gtest/gtest.h>

#include <random>

#include "eval/EvalFixture.h"

namespace tarvolen::testing {
namespace {

TEST(EvalRooks, OpenColumnsKingColumnsAndPairs) {
    struct Case {
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        // Rooks a8 and h8, enemy king on column 4: each no enemy pawn +1, no
        // own pawn +3; same row but neither one half nor adjacent: 8.
        {"r3k2r/8/8/8/8/8/8/4K3 b - - 0 1", 8},
        // d5 and e5 beside the enemy king's column 4: each +1 near, +1, +3,
        // +1 (near, no queen); columns 3 and 4: other halves, closeness 6: 12.
        {"4k3/8/8/3rr3/8/8/8/4K3 b - - 0 1", 12},
        // f5 near (6), g5 not (4); one half -1, adjacent with closeness 3 -1.
        {"4k3/8/8/5rr1/8/8/8/4K3 b - - 0 1", 8},
        // Own pawn a5 (row 3 > 2) on the rook's column: +1 no enemy pawn, +1.
        {"r3k3/8/8/p7/8/8/8/4K3 b - - 0 1", 2},
        // Own pawn a6 (row 2): only the +1 for no enemy pawn.
        {"r3k3/8/p7/8/8/8/8/4K3 b - - 0 1", 1},
        // Pawns a6 and a4: the rearmost (a6, row 2) decides: 1.
        {"r3k3/8/p7/8/p7/8/8/4K3 b - - 0 1", 1},
        // d8 beside the king on e1 with the own queen on the board:
        // +1 near, +1, +3, +(2 x 1 + 1).
        {"3rk3/8/8/8/8/8/8/q3K3 b - - 0 1", 8},
        // The same without the queen: +1 near, +1, +3, +1.
        {"3rk3/8/8/8/8/8/8/4K3 b - - 0 1", 6},
        // Bottom rook h1: +1 +3, counted against the top side.
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", -4},
        // A top pawn on h7 takes the +1 for no enemy pawn away.
        {"4k3/7p/8/8/8/8/8/4K2R w - - 0 1", -3},
        // Own pawn h4: relative row 7 - 4 = 3 > 2: +1 +1.
        {"4k3/8/8/8/7P/8/8/4K2R w - - 0 1", -2},
        // Own pawn h3: relative row 2: +1 only.
        {"4k3/8/8/8/8/7P/8/4K2R w - - 0 1", -1},
        // Three rooks a8 b8 c8: only a8 and b8 count (4 + 4), one half -1,
        // adjacent with closeness 0 + 1 -1.
        {"rrr1k3/8/8/8/8/8/8/4K3 b - - 0 1", 6},
        // a8 and a2 on different rows: no pair terms.
        {"r3k3/8/8/8/8/8/r7/4K3 b - - 0 1", 8},
        // Top a8 beside the bottom king b1: +1 +1 +3 +1 = 6; bottom h1: 4.
        {"r3k3/8/8/8/8/8/8/1K5R b - - 0 1", 2},
    };
    for (const Case& c : cases) {
        EvalBoard b;
        ASSERT_TRUE(b.set(c.fen));
        EXPECT_EQ(RookPlacement(b.scan()), c.expected) << c.fen;
    }
}

TEST(EvalDevelopment, BlockedPawnsKnightsAndShutInRooks) {
    struct Case {
        const char* fen;
        bool turn;  // turn the board after setting it up (Flipped 1)
        int expected;
    };
    const Case cases[] = {
        // e7 (35) blocked by the own knight on e6 (45).
        {"4k3/4p3/4n3/8/8/8/8/4K3 b - - 0 1", false, -11},
        // d7 (34) blocked by the own queen on d6 (44).
        {"4k3/3p4/3q4/8/8/8/8/4K3 b - - 0 1", false, -11},
        // A pawn in front is no blocker.
        {"4k3/3p4/3p4/8/8/8/8/4K3 b - - 0 1", false, 0},
        // a7 (31) blocked by a bishop on a6.
        {"4k3/p7/b7/8/8/8/8/4K3 b - - 0 1", false, -2},
        // h7 blocked by a knight on h6 -2, and a knight on 48 -4.
        {"4k3/7p/7n/8/8/8/8/4K3 b - - 0 1", false, -6},
        // b7 blocked by a bishop -1; by a knight nothing.
        {"4k3/1p6/1b6/8/8/8/8/4K3 b - - 0 1", false, -1},
        {"4k3/1p6/1n6/8/8/8/8/4K3 b - - 0 1", false, 0},
        // c7 and a knight on c6 (43): knight +1, real c-pawn blocked -3.
        {"4k3/2p5/2n5/8/8/8/8/4K3 b - - 0 1", false, -2},
        // Knight on f6 (46) +1.
        {"4k3/8/5n2/8/8/8/8/4K3 b - - 0 1", false, 1},
        // Knights on a6 (41) -4 and a5 (51) -5.
        {"4k3/8/n7/n7/8/8/8/4K3 b - - 0 1", false, -9},
        // King g8 (27) shuts in the rook h8 (28); king b8 the rook a8.
        {"6kr/8/8/8/8/8/8/4K3 b - - 0 1", false, -7},
        {"rk6/8/8/8/8/8/8/4K3 b - - 0 1", false, -7},
        // Queen on the real king's home square e8 (25) -1; on d8 nothing.
        {"k3q3/8/8/8/8/8/8/4K3 b - - 0 1", false, -1},
        {"3qk3/8/8/8/8/8/8/4K3 b - - 0 1", false, 0},
        // The bottom side on the mirrored squares, counted negative: e2 (85)
        // blocked by a bishop on e3 (75).
        {"4k3/8/8/8/8/4B3/4P3/4K3 w - - 0 1", false, 11},
        // c2 (83) and knight c3 (73): +1 - 3 for the bottom side.
        {"4k3/8/8/8/8/2N5/2P5/4K3 w - - 0 1", false, 2},
        // Bottom queen on e1 (95).
        {"4k3/8/8/8/8/8/8/K3Q3 w - - 0 1", false, 1},
        // Bottom king g1 (97) and rook h1 (98).
        {"4k3/8/8/8/8/8/8/6KR w - - 0 1", false, 7},
        // Turned, White is the top side and the real c-file is column 5:
        // c2 is 36, c3 is 46: knight +1, c-pawn -3.
        {"4k3/8/8/8/8/2N5/2P5/4K3 w - - 0 1", true, -2},
        // The same internal squares 36 and 46 unturned are the f-file: +1.
        {"4k3/5p2/5n2/8/8/8/8/4K3 b - - 0 1", false, 1},
        // Turned, the black queen on e8 is a bottom queen on 94, the real
        // king's home square: +1.
        {"k3q3/8/8/8/8/8/8/4K3 b - - 0 1", true, 1},
        // Turned, the white queen on e1 is a top queen on 24: -1.
        {"4k3/8/8/8/8/8/8/K3Q3 w - - 0 1", true, -1},
    };
    for (const Case& c : cases) {
        EvalBoard b;
        ASSERT_TRUE(b.set(c.fen));
        if (c.turn) b.turn();
        EXPECT_EQ(Development(b.board(), b.e.game.position().Flipped), c.expected) << c.fen << (c.turn ? " turned" : "");
        Census census;
        TakeCensus(b.board(), census);
        EXPECT_EQ(Development(census.byCode, b.e.game.position().Flipped), c.expected)
            << "from the sets: " << c.fen << (c.turn ? " turned" : "");
    }
}

// The evaluation reads development from the census's sets; the board-reading
// rules are the plain form.  Both on random boards crowded around the home
// rows, where the rules look, for both turns.
TEST(EvalDevelopment, SetsGiveTheBoardReadingTerms) {
    std::mt19937 rng(4242u);
    constexpr PieceCode men[] = {TopPawn,    TopKnight,    TopBishop,    TopRook,    TopQueen,    TopKing,
                                 BottomPawn, BottomKnight, BottomBishop, BottomRook, BottomQueen, BottomKing};
    for (int i = 0; i < 20000; ++i) {
        Board board;
        board.fill(Border);
        for (int row = 0; row < 8; ++row) {
            // Most crowded on the back rows, thinning toward the middle.
            const int fromEdge = row < 4 ? row : 7 - row;
            const int density = 70 - 15 * fromEdge;
            for (int column = 0; column < 8; ++column)
                board[SquareAt(row, column)] =
                    static_cast<int>(rng() % 100) < density ? men[rng() % 12] : Empty;
        }
        Census census;
        TakeCensus(board, census);
        for (const std::uint8_t flipped : {0, 1})
            ASSERT_EQ(Development(census.byCode, flipped), Development(board, flipped)) << "board " << i;
    }
}

TEST(EvalDevelopment, TurnedSquaresAreWhereTheRealPiecesStand) {
    // The turned c-pawn case above relies on these squares.
    EvalBoard b;
    ASSERT_TRUE(b.set("4k3/8/8/8/8/2N5/2P5/4K3 w - - 0 1"));
    b.turn();
    EXPECT_EQ(b.e.game.position().Flipped, 1);
    EXPECT_EQ(b.board()[36], TopPawn);
    EXPECT_EQ(b.board()[46], TopKnight);
    EXPECT_EQ(b.board()[24], TopKing);
}

}  // namespace
}  // namespace tarvolen::testing
