// Typed moves and the end-of-game claims, driven through the engine's own
// interpreter and move acceptance.
#include <gtest/gtest.h>

#include "support/EngineFixture.h"

namespace tarvolen::testing {
namespace {

// Types a line as the main loop would for the colour to move.
std::vector<std::string> Type(TestEngine& t, const std::string& line) {
    XboardFrontEnd& e = *t.engine;
    t.console.output.clear();
    e.front.InputLine.assign(line);
    e.InterpretLine();
    if (e.InputIsCoordinateMove()) e.TryUserMove(e.game.position().topToMove() ? Mover::Engine : Mover::Opponent);
    return t.console.output;
}

TEST(UserMove, MovesOfTheEngineColourAfterTheBoardTurn) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("xboard");
    t.command("go");  // the engine now plays White: the board is turned
    t.command("force");
    ASSERT_EQ(e.game.position().Flipped, 1);
    EXPECT_EQ(Type(t, "e2e4"), std::vector<std::string>{"Found usermove : e4     "});
    EXPECT_EQ(e.game.position().GameBoard[54], TopPawn);  // e4 in the turned board
    EXPECT_EQ(e.game.EngineMoveCount(), 1);
    EXPECT_EQ(Type(t, "e7e5"), std::vector<std::string>{"Found usermove : e5      "});
    EXPECT_EQ(e.game.OpponentMoveCount(), 1);
    EXPECT_EQ(Type(t, "g1f3"), std::vector<std::string>{"Found usermove : Nf3     "});
    EXPECT_EQ(e.game.position().GameMoveCount, 3);
    // The record keeps the squares of the orientation in force.
    EXPECT_EQ(e.game.position().GameRecordFrom[0], 34);
    EXPECT_EQ(e.game.position().GameRecordTo[0], 54);
}

TEST(UserMove, OnlyTheFirstFourCharactersAreTheMove) {
    TestEngine t;
    t.started();
    t.command("xboard");
    t.command("force");
    EXPECT_EQ(Type(t, "e2e4x"), std::vector<std::string>{"Found usermove : e4      "});
    EXPECT_EQ(Type(t, "E7E5"), std::vector<std::string>{});
}

TEST(UserMove, RefusedMoveLeavesEverythingAsItWas) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("xboard");
    t.command("force");
    Type(t, "e2e4");
    const Position before = e.game.position();
    const auto engineMovesBefore = e.game.EngineMoveCount();
    EXPECT_EQ(Type(t, "e8e7"), std::vector<std::string>{"Illegal move: e8e7"});
    EXPECT_EQ(e.game.position().GameBoard, before.GameBoard);
    EXPECT_EQ(e.game.position().SearchBoard, before.GameBoard);
    EXPECT_EQ(e.game.position().GameMoveCount, before.GameMoveCount);
    EXPECT_EQ(e.game.position().HalfmoveClock, before.HalfmoveClock);
    EXPECT_EQ(e.game.position().SideToMove, before.SideToMove);
    EXPECT_EQ(e.game.EngineMoveCount(), engineMovesBefore);
}

TEST(UserMove, FiftyMoveClaimAtTheHundredthHalfMove) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("xboard");
    t.command("setboard 7k/8/8/8/8/8/8/R6K w - - 0 1");
    e.game.position().HalfmoveClock = 97;
    EXPECT_EQ(Type(t, "a1a2"), std::vector<std::string>{"Found usermove : Ra2      "});  // 98
    EXPECT_EQ(Type(t, "h8g8"), std::vector<std::string>{"Found usermove : Kg8     "});  // 99
    EXPECT_EQ(Type(t, "a2a3"), (std::vector<std::string>{"Found usermove : Ra3      ",
                                                         "1/2-1/2 {Tarvolen claims: Draw by 50 move rule}"}));
    EXPECT_EQ(e.front.ForceMode, 1);
    EXPECT_EQ(e.game.position().HalfmoveClock, 100);
}

TEST(UserMove, ReversibleMovesBeyondTheHistoryAreSafe) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("xboard");
    t.command("setboard 7k/8/8/8/8/8/8/R6K w - - 0 1");
    const char* cycle[] = {"a1a2", "h8g8", "a2a1", "g8h8", "h1g1", "h8h7", "g1h1", "h7h8"};
    for (int i = 0; i < 400; ++i) Type(t, cycle[i % 8]);
    EXPECT_EQ(e.game.position().HalfmoveClock, 170);
    EXPECT_EQ(e.game.position().GameMoveCount, 400);
    // The game goes on after the claims and a further move is still accepted.
    EXPECT_EQ(Type(t, "a1a5"), (std::vector<std::string>{"Found usermove : Ra5      ",
                                                         "1/2-1/2 {Tarvolen claims: Draw by 50 move rule}"}));
}

TEST(UserMove, GameRecordStopsGrowingAtItsSize) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("xboard");
    t.command("force");
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 1300; ++i) Type(t, cycle[i % 4]);
    EXPECT_EQ(e.game.position().GameMoveCount, 1300);
    // Half-move 1201 (index 1200) was g1-f3: g1 is square 97, f3 square 76.
    EXPECT_EQ(e.game.position().GameRecordFrom[1200], 97);
    EXPECT_EQ(e.game.position().GameRecordTo[1200], 76);
    // The engine still plays a legal move after such a game.
    t.command("sd 2");
    t.command("go");
    t.console.output.clear();
    do {
        e.EngineStage();
    } while (e.driver.TurnInProgress());
    int moves = 0;
    for (const auto& line : t.console.output)
        if (line.rfind("move ", 0) == 0) ++moves;
    EXPECT_EQ(moves, 1) << ::testing::PrintToString(t.console.output);
    EXPECT_EQ(Type(t, "e7e5").size(), 1u);  // the game goes on: Black's reply is accepted
    EXPECT_EQ(e.game.position().GameMoveCount, 1302);
}

}  // namespace
}  // namespace tarvolen::testing
