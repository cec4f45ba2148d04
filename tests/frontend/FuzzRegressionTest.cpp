// Inputs found by the fuzz targets of fuzz/, replayed the way the commands
// target feeds them: each line to the interpreter and, when it begins with a
// coordinate move, to the move acceptance for the colour to move; whenever it
// is the engine's turn and force mode is off, the engine thinks to depth 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineFixture.h"

namespace tarvolen::testing {
namespace {

// Lets the engine finish its turn (depth 2, bounded number of passes).
void EngineTurn(TestEngine& t) {
    XboardFrontEnd& e = *t.engine;
    e.time.FixedDepth = 2;
    for (int pass = 0; pass < 200 && e.game.position().topToMove() && e.front.ForceMode == 0; ++pass) {
        e.EngineStage();
        t.clock.now += 7;
    }
}

void Feed(TestEngine& t, const std::vector<std::string>& lines) {
    XboardFrontEnd& e = *t.engine;
    for (const std::string& line : lines) {
        EngineTurn(t);
        e.front.InputLine.assign(line);
        e.InterpretLine();
        if (e.InputIsCoordinateMove()) e.TryUserMove(e.game.position().topToMove() ? Mover::Engine : Mover::Opponent);
    }
    EngineTurn(t);
}

int KingsOnBoard(const XboardFrontEnd& e, PieceCode king) {
    int n = 0;
    for (int s = 21; s <= 98; ++s)
        if (e.game.position().GameBoard[s] == king) ++n;
    return n;
}

// Found by the commands target: "setboa" and two stray bytes in place of
// "setboard ", the text r7k5QK (Black rook a8, king a7; White queen g7, king
// h7; White to move, so Black's king stands attacked along the seventh rank),
// then "go" twice.  The position was taken, the engine (White) took the king,
// and the second "go" gave the move to the side without a king: root
// preparation then tested the attacks on its king at square 0, reading before
// the board.  Either the position is refused, or the kingless engine does not
// play.
TEST(FuzzRegression, KingCaptureSession) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    Feed(t, {std::string("setboa\xc7\0!r7k5QK", 15), "go", "go"});
    if (KingsOnBoard(e, TopKing) == 1 && KingsOnBoard(e, BottomKing) == 1) {
        // Refused: the engine played both sides of the initial position.
        EXPECT_EQ(e.game.position().GameMoveCount, 2);
    } else {
        EXPECT_EQ(e.game.position().GameMoveCount, 1);  // the capture, and nothing after it
        EXPECT_EQ(e.front.ForceMode, 1);
    }
}

// The state such a capture leaves behind, built directly: the engine to move
// without its king finds nothing to search and plays nothing.
TEST(FuzzRegression, EngineWithoutItsKingDoesNotSearch) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    Feed(t, {"xboard", "setboard k7/8/8/8/8/8/6Q1/7K b - - 0 1"});
    ASSERT_EQ(KingsOnBoard(e, TopKing), 1);
    for (int s = 21; s <= 98; ++s)
        if (e.game.position().GameBoard[s] == TopKing) e.game.position().GameBoard[s] = Empty;
    t.console.output.clear();
    Feed(t, {"go"});  // Black, the engine, is to move
    EXPECT_FALSE(e.driver.PrepareRoot());
    EXPECT_EQ(e.game.position().GameMoveCount, 0);
    EXPECT_EQ(e.front.ForceMode, 1);
    for (const std::string& line : t.console.output) EXPECT_NE(line.rfind("move ", 0), 0u) << line;

    // And facing a side without its king.
    TestEngine u;
    XboardFrontEnd& f = u.started();
    Feed(u, {"xboard", "setboard k7/8/8/8/8/8/6Q1/7K b - - 0 1"});
    for (int s = 21; s <= 98; ++s)
        if (f.game.position().GameBoard[s] == BottomKing) f.game.position().GameBoard[s] = Empty;
    Feed(u, {"go"});
    EXPECT_FALSE(f.driver.PrepareRoot());
    EXPECT_EQ(f.game.position().GameMoveCount, 0);
    EXPECT_EQ(f.front.ForceMode, 1);
}

}  // namespace
}  // namespace tarvolen::testing
