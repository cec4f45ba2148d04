// The game position stays consistent through play: after start-up, new,
// setboard, typed moves of both colours and moves the engine finds, in both
// orientations of the board.
#include <gtest/gtest.h>

#include <string>

#include "position/Consistency.h"
#include "support/EngineFixture.h"

namespace tarvolen::testing {
namespace {

void Type(TestEngine& t, const std::string& move) {
    XboardFrontEnd& e = *t.engine;
    e.front.InputLine.assign(move);
    e.InterpretLine();
    if (e.InputIsCoordinateMove()) e.TryUserMove(e.game.position().topToMove() ? Mover::Engine : Mover::Opponent);
}

// Lets the engine find and play its move.
void EngineMoves(TestEngine& t) {
    XboardFrontEnd& e = *t.engine;
    const int before = e.game.position().GameMoveCount;
    t.command("go");
    do {
        e.EngineStage();
    } while (e.driver.TurnInProgress());
    ASSERT_EQ(e.game.position().GameMoveCount, before + 1);
}

TEST(GameConsistency, TypedMovesWithEnPassantAndCastling) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    EXPECT_EQ(GamePositionFault(e.game.position()), "") << "after start-up";
    t.command("xboard");
    t.command("new");
    t.command("force");
    EXPECT_EQ(GamePositionFault(e.game.position()), "") << "after new";
    for (const char* move : {"e2e4", "d7d5", "e4e5", "f7f5", "e5f6", "g7f6", "g1f3", "e7e6", "f1e2", "f8d6", "e1g1",
                             "g8e7", "d2d3", "e8g8"}) {
        Type(t, move);
        EXPECT_EQ(GamePositionFault(e.game.position()), "") << "after " << move;
    }
    EXPECT_EQ(e.game.position().GameMoveCount, 14);  // none refused
}

TEST(GameConsistency, EngineMovesOnTheTurnedBoard) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("xboard");
    t.command("new");
    t.command("sd 2");
    EngineMoves(t);  // the engine takes White: the board is turned
    ASSERT_EQ(e.game.position().Flipped, 1);
    EXPECT_EQ(GamePositionFault(e.game.position()), "") << "after the engine's first move";
    for (const char* reply : {"b8c6", "g8f6"}) {
        Type(t, reply);
        EXPECT_EQ(GamePositionFault(e.game.position()), "") << "after " << reply;
        EngineMoves(t);
        EXPECT_EQ(GamePositionFault(e.game.position()), "") << "after the engine's answer to " << reply;
    }
}

TEST(GameConsistency, CheckFlagsFollowTheGame) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("xboard");
    t.command("sd 2");
    t.command("setboard 4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    EXPECT_EQ(GamePositionFault(e.game.position()), "") << "after setboard";
    Type(t, "a1a8");
    ASSERT_EQ(e.game.position().TopInCheck[0], 1);
    EXPECT_EQ(GamePositionFault(e.game.position()), "") << "after the check";
    EngineMoves(t);  // Black (the top side) steps out of check
    EXPECT_EQ(e.game.position().TopInCheck[0], 0);
    EXPECT_EQ(GamePositionFault(e.game.position()), "") << "after the engine left check";
}

}  // namespace
}  // namespace tarvolen::testing
