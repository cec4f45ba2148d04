// The game on its own: position texts on a game that has never started, and
// takebacks restoring every part of the game.
#include "position/Game.h"

#include <gtest/gtest.h>

#include "position/Consistency.h"
#include "position/Orientation.h"

namespace tarvolen {
namespace {

TEST(Game, PositionTextOnAFreshGameHasItsBorder) {
    Game game;
    ASSERT_TRUE(game.SetUpPosition("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"));
    EXPECT_EQ(GamePositionFault(game.position()), "");
    for (int s : {0, 20, 29, 99, 120}) EXPECT_EQ(game.position().GameBoard[s], Border) << s;
}

TEST(Game, TakeBackRestoresEveryPartOfTheGame) {
    Game game;
    game.NewGame();
    const Position start = game.position();
    // 1.e4 d5 2.exd5: a double step, then a capture (the fifty-move count and
    // the history entry it overwrote must come back).
    for (const char* text : {"e2e4", "d7d5", "e4d5"}) {
        Position& pos = game.position();
        const MovePair m = ParseCoordinateMove(pos, text);
        const bool top = pos.topToMove();
        const int slot = top ? game.FindLegalMove<Side::Top>(m.from, m.to, 1) : game.FindLegalMove<Side::Bottom>(m.from, m.to, 1);
        ASSERT_GE(slot, 0) << text;
        if (top)
            game.PlayMove<Side::Top>(m.from, m.to, TopQueen);
        else
            game.PlayMove<Side::Bottom>(m.from, m.to, BottomQueen);
    }
    EXPECT_FALSE(game.TakeBack(4));
    EXPECT_EQ(game.position().GameMoveCount, 3);
    ASSERT_TRUE(game.TakeBack(3));
    const Position& now = game.position();
    EXPECT_EQ(now.GameBoard, start.GameBoard);
    EXPECT_EQ(now.SideToMove, start.SideToMove);
    EXPECT_EQ(now.Flipped, start.Flipped);
    EXPECT_EQ(now.CastleRights[0], start.CastleRights[0]);
    EXPECT_EQ(now.EpFile[0], start.EpFile[0]);
    EXPECT_EQ(now.HalfmoveClock, start.HalfmoveClock);
    EXPECT_EQ(now.GameMoveCount, 0);
    EXPECT_EQ(game.EngineMoveCount(), 0);
    EXPECT_EQ(game.OpponentMoveCount(), 0);
    EXPECT_EQ(now.PositionHistory[0].key, start.PositionHistory[0].key);
    EXPECT_EQ(now.PositionHistory[0].lock, start.PositionHistory[0].lock);
    EXPECT_FALSE(game.TakeBack(1));
}

}  // namespace
}  // namespace tarvolen
