// Coordinates under both orientations and the half turn of the board.
#include <gtest/gtest.h>

#include "frontend/BoardDisplay.h"
#include "position/Orientation.h"
#include "support/EngineFixture.h"

namespace tarvolen::testing {
namespace {

// The promotion letter in "e7e8q" does not change the squares. The same internal pair 28→91 reads
// h8a1 as set up and a1h8 when turned.
TEST(Orientation, CoordinateParseInBothOrientations) {
    struct Case {
        std::uint8_t flipped;
        const char* text;
        int from, to;
    };
    const Case cases[] = {
        {0, "e2e4", 85, 65}, {0, "a8h1", 21, 98}, {0, "h8a1", 28, 91}, {0, "e7e8q", 35, 25},
        {1, "e2e4", 34, 54}, {1, "h1a8", 21, 98}, {1, "a1h8", 28, 91}, {1, "e1g1", 24, 22},
    };
    for (const Case& c : cases) {
        Position pos;
        pos.Flipped = c.flipped;
        const MovePair parsed = ParseCoordinateMove(pos, c.text);
        EXPECT_EQ(parsed.from, c.from) << c.text << " flipped " << int(c.flipped);
        EXPECT_EQ(parsed.to, c.to) << c.text << " flipped " << int(c.flipped);
    }
}

// Only the first four characters are checked: a lower-case file a..h, then a rank 1..8, twice. A
// fifth character is accepted whatever it is, and fewer than four characters fail.
TEST(Orientation, MoveShapeIsLowerCaseFileRankFileRank) {
    EXPECT_TRUE(IsCoordinateMoveText("e2e4"));
    EXPECT_TRUE(IsCoordinateMoveText("e2e4x"));
    EXPECT_TRUE(IsCoordinateMoveText("a1h8"));
    EXPECT_FALSE(IsCoordinateMoveText("E2E4"));
    EXPECT_FALSE(IsCoordinateMoveText("e2e"));
    EXPECT_FALSE(IsCoordinateMoveText("i2e4"));
    EXPECT_FALSE(IsCoordinateMoveText("e9e4"));
    EXPECT_FALSE(IsCoordinateMoveText("e0e4"));
}

// ColourSwap moves codes 1..6 and 11..16 onto each other by adding or removing 10, and leaves
// Empty and Border as they are.
TEST(Orientation, ColourSwap) {
    for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(ColourSwap(static_cast<PieceCode>(c)), c + 10);
        EXPECT_EQ(ColourSwap(static_cast<PieceCode>(c + 10)), c);
    }
    EXPECT_EQ(ColourSwap(Empty), Empty);
    EXPECT_EQ(ColourSwap(Border), Border);
}

TEST(Orientation, GoAtTheStartTurnsTheBoard) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    // This state is set before "go" so that each value can be seen to move to its turned form, and
    // the move counts to change places.
    e.game.position().EpFile[0] = 4;
    e.game.position().CastleRights[0] = 30;
    e.game.position().TopInCheck[0] = 1;
    e.game.SetMoveCounts(3, e.game.OpponentMoveCount());
    e.game.SetMoveCounts(e.game.EngineMoveCount(), 4);
    t.command("go");

    EXPECT_EQ(e.game.position().Flipped, 1);
    // White's pieces are now the top side, on squares 21..38 with the king on 24.
    const std::array<PieceCode, 8> whiteHome{4, 2, 3, 6, 5, 3, 2, 4};  // h1 g1 f1 e1 d1 c1 b1 a1
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(e.game.position().GameBoard[21 + column], whiteHome[column]);
        EXPECT_EQ(e.game.position().GameBoard[31 + column], TopPawn);
        EXPECT_EQ(e.game.position().GameBoard[81 + column], BottomPawn);
    }
    EXPECT_EQ(e.game.position().GameBoard[24], TopKing);
    EXPECT_EQ(e.game.position().GameBoard[94], BottomKing);
    // The castling value keeps one side's rights in the tens digit and the other side's in the
    // units digit; turning swaps the digits, so 30 becomes 03.
    EXPECT_EQ(e.game.position().CastleRights[0], 3);
    // Columns are mirrored, so en-passant file 4 becomes 7 − 4 = 3.
    EXPECT_EQ(e.game.position().EpFile[0], 3);
    // The check flags change places with the sides: the top flag set before "go" is now the bottom
    // flag.
    EXPECT_EQ(e.game.position().TopInCheck[0], 0);
    EXPECT_EQ(e.game.position().BottomInCheck[0], 1);
    EXPECT_EQ(e.game.EngineMoveCount(), 4);
    EXPECT_EQ(e.game.OpponentMoveCount(), 3);
    // These are sample frame cells, which must stay Border after the turn.
    for (int s : {0, 20, 29, 30, 99, 110, 120}) EXPECT_EQ(e.game.position().GameBoard[s], Border);

    // Seen from Black's side now, White in upper case.
    EXPECT_EQ(BoardRowText(e.game.position(), 0), "R N B K Q B N R  1");
    EXPECT_EQ(BoardRowText(e.game.position(), 1), "P P P P P P P P  2");
    EXPECT_EQ(BoardRowText(e.game.position(), 7), "r n b k q b n r  8");
    EXPECT_EQ(BoardFooterText(e.game.position()), "h g f e d c b a");

    // Turning twice gives the position back.
    e.TurnBoard();
    EXPECT_EQ(e.game.position().Flipped, 0);
    EXPECT_EQ(e.game.position().CastleRights[0], 30);
    EXPECT_EQ(e.game.position().EpFile[0], 4);
    EXPECT_EQ(BoardRowText(e.game.position(), 0), "r n b q k b n r  8");
}

// EpFile 10 means no en-passant file and is not mirrored; the castling digits still swap, so 31
// becomes 13.
TEST(Orientation, NoEnPassantStaysNone) {
    Position pos;
    pos.EpFile[0] = 10;
    pos.CastleRights[0] = 31;
    TurnPosition(pos);
    EXPECT_EQ(pos.EpFile[0], 10);
    EXPECT_EQ(pos.CastleRights[0], 13);
}

// Row 0 is squares 21..28. The Border on 21 and code 7 on 22 add no text, so only the six Empty
// squares appear as dots.
TEST(BoardDisplay, CodesWithoutALetterAddNothing) {
    Position pos;
    pos.GameBoard.fill(Empty);
    pos.GameBoard[21] = Border;
    pos.GameBoard[22] = 7;
    EXPECT_EQ(BoardRowText(pos, 0), ". . . . . .  8");
}

TEST(Frame, FreshBoardsHaveBorderOnEveryFrameCell) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    for (int s = 0; s < BoardCells; ++s) {
        // Playing squares run 21..98 with a units digit of 1..8. For example, 29 and 30 are frame
        // and 31 is a playing square.
        const bool playing = s >= 21 && s <= 98 && s % 10 >= 1 && s % 10 <= 8;
        if (!playing) {
            EXPECT_EQ(e.game.position().GameBoard[s], Border) << s;
            EXPECT_EQ(e.game.position().SearchBoard[s], Border) << s;
            // LineBoard is checked on the frame only, because ClearPosition-style setup fills its
            // inner squares separately or not at all.
            EXPECT_EQ(e.game.position().LineBoard[s], Border) << s;
        }
    }
}

}  // namespace
}  // namespace tarvolen::testing
