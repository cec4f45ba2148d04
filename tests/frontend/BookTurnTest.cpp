// The book key in real coordinates after the board was turned mid-game.
#include <gtest/gtest.h>

#include "support/EngineFixture.h"

namespace tarvolen::testing {
namespace {

TEST(BookAfterTurn, MovesRecordedBeforeTheTurnStillMatch) {
    TestEngine t;
    // One line, 1.e4 e5 2.Nf3, written three times per line as the book needs.
    t.dir.write("Tarvolen.bk", "UE-=_Ne UE-=_Ne UE-=_Ne \nUE-=_Ne UE-=_Ne UE-=_Ne \n");
    XboardFrontEnd& e = t.started();
    ASSERT_EQ(e.core.book.available, 1);
    t.command("xboard");
    t.command("force");
    for (const char* move : {"e2e4", "e7e5"}) {
        e.front.InputLine.assign(move);
        e.TryUserMove(e.game.position().topToMove() ? Mover::Engine : Mover::Opponent);
    }
    t.command("sd 2");  // without a book move the search ends quickly
    t.command("go");  // White to move: the board turns and the engine plays White
    ASSERT_EQ(e.game.position().Flipped, 1);
    t.console.output.clear();
    do {
        e.EngineStage();
    } while (e.driver.TurnInProgress() && e.front.ForceMode == 0);
    bool played = false;
    for (const auto& line : t.console.output) played = played || line == "move g1f3";
    EXPECT_TRUE(played) << ::testing::PrintToString(t.console.output);
    EXPECT_EQ(e.core.book.moveChosen, 1);
}

}  // namespace
}  // namespace tarvolen::testing
