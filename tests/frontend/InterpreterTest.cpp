// The command interpreter's effect on the engine's state.
#include <gtest/gtest.h>

#include "support/EngineFixture.h"

namespace tarvolen::testing {
namespace {

TEST(Interpreter, LevelSetsTheTimePerMove) {
    struct Case {
        const char* line;
        std::int32_t moves, base, seconds, increment;
        std::int64_t target;
    };
    // Targets in hundredths: the base over the moves of the control, or for an
    // increment game a 150th of the base plus the increment; 10 less either way.
    const Case cases[] = {
        {"level 40 5 0", 40, 5, 0, 0, 740},           // 30000 / 40 - 10
        {"level 0 2 12", 0, 2, 0, 12, 1270},          // 12000 / 150 + 1200 - 10 = 80 + 1190
        {"level 0 1 0", 0, 1, 0, 0, 30},              // 6000 / 150 - 10
        {"level 120 100 5", 120, 100, 0, 5, 4990},    // 600000 / 120 - 10
        // Bases as xboard writes them when they are not whole minutes.
        {"level 40 0:30 0", 40, 0, 30, 0, 65},        // 3000 / 40 - 10
        {"level 0 0:10 1", 0, 0, 10, 1, 96},          // 1000 / 150 + 100 - 10 = 6 + 90
        {"level 0 1:30 2", 0, 1, 30, 2, 250},         // 9000 / 150 + 200 - 10 = 60 + 190
        {"level 40 120:05 0", 40, 120, 5, 0, 18002},  // 720500 / 40 - 10 = 18012 - 10
        {"level 0 0:10 12", 0, 0, 10, 12, 1196},      // 1000 / 150 + 1200 - 10 = 6 + 1190
        // Not the minutes:seconds form: the first three characters, as before.
        {"level 40 1234 0", 40, 123, 0, 0, 18440},    // 738000 / 40 - 10
        {"level 40 :30 0", 40, 30, 0, 0, 4490},       // 180000 / 40 - 10
    };
    for (const Case& c : cases) {
        TestEngine t;
        XboardFrontEnd& e = t.started();
        e.time.FixedDepth = 7;
        t.command(c.line);
        EXPECT_EQ(e.time.MovesPerControl, c.moves) << c.line;
        EXPECT_EQ(e.time.BaseMinutes, c.base) << c.line;
        EXPECT_EQ(e.time.BaseSeconds, c.seconds) << c.line;
        EXPECT_EQ(e.time.IncrementSeconds, c.increment) << c.line;
        EXPECT_EQ(e.time.MoveTimeTarget, c.target) << c.line;
        EXPECT_EQ(e.time.FixedDepth, 0) << c.line;
    }
}

TEST(Interpreter, ClockSetsTheTargetFromTheRemainingTime) {
    struct Case {
        const char* level;
        std::int16_t engineMoves;
        const char* time;
        std::int64_t remaining, target;
    };
    const Case cases[] = {
        // The last move before the control may use all but a tenth of a second.
        {"level 40 5 0", 39, "time 100000", 99500, 99490},
        {"level 40 5 0", 0, "time 30000", 29500, 737},   // 29500 / 40 moves left
        {"level 40 5 0", 45, "time 30000", 29500, 842},  // 29500 / 35: 45 moves played, 5 into the second control
        // Increment games: a 52nd of the clock plus 0.72 of the increment.
        {"level 0 2 12", 3, "time 12000", 11500, 1085},  // 11500 / 52 + 72 * 12 = 221 + 864
        // The increment after a minutes:seconds base counts too.
        {"level 0 0:10 1", 3, "time 1000", 500, 81},     // 500 / 52 + 72 * 1 = 9 + 72
        // Little time: the 500 margin leaves at least 20, the target stays below the clock.
        {"level 0 2 12", 3, "time 300", 20, -30},        // 20 - 50
    };
    for (const Case& c : cases) {
        TestEngine t;
        XboardFrontEnd& e = t.started();
        t.command(c.level);
        e.game.SetMoveCounts(c.engineMoves, e.game.OpponentMoveCount());
        EXPECT_TRUE(t.command(c.time).empty());
        EXPECT_EQ(e.time.RemainingClock, c.remaining) << c.time;
        EXPECT_EQ(e.time.ClockTimeTarget, c.target) << c.time;
        EXPECT_TRUE(e.time.ClockReceived);
    }
}

TEST(Interpreter, ClockWithoutANumberIsIgnored) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("time 5000");
    t.command("time");
    EXPECT_EQ(e.time.RemainingClock, 4500);
    t.command("time   ");
    EXPECT_EQ(e.time.RemainingClock, 4500);
}

TEST(Interpreter, SearchDepthAndTime) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    EXPECT_EQ(t.command("sd 6"), std::vector<std::string>{"Setting searchdepth to: 6 ply"});
    EXPECT_EQ(e.time.FixedDepth, 6);
    EXPECT_EQ(e.time.MoveTimeTarget, 2120000000);
    t.command("sd 45");
    EXPECT_EQ(e.time.FixedDepth, 39);
    t.command("sd 1");
    EXPECT_EQ(e.time.FixedDepth, 2);
    t.command("st 7");
    EXPECT_EQ(e.time.FixedDepth, 0);
    EXPECT_EQ(e.time.MoveTimeTarget, 690);
    EXPECT_EQ(t.command("st 1x"), std::vector<std::string>{"Setting searchtime per move to: 10 seconds"});
}

TEST(Interpreter, ForceGoAndNew) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("force");
    EXPECT_EQ(e.front.ForceMode, 1);
    // White to move with the engine playing Black: "go" turns the board.
    t.command("go");
    EXPECT_EQ(e.front.ForceMode, 0);
    EXPECT_EQ(e.game.position().Flipped, 1);
    EXPECT_TRUE(e.game.position().topToMove());
    // Now the engine's colour is to move: "go" only leaves force mode.
    t.command("force");
    t.command("go");
    EXPECT_EQ(e.game.position().Flipped, 1);
    EXPECT_EQ(e.front.ForceMode, 0);
    t.command("new");
    EXPECT_EQ(e.game.position().Flipped, 0);
    EXPECT_EQ(e.time.MoveTimeTarget, 500);
    t.command("quit");
    EXPECT_EQ(e.front.QuitRequested, 1);
}

TEST(Interpreter, XboardLeavesConsoleMode) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    const auto features = t.command("xboard");
    ASSERT_EQ(features.size(), 6u);
    EXPECT_EQ(features[4], "feature ping=1");
    EXPECT_EQ(features.back(), "feature done=1");
    EXPECT_EQ(e.front.ConsoleMode, 0);
}

TEST(Interpreter, PingChangesNothingButAnswers) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("sd 5");
    EXPECT_EQ(t.command("ping 12"), std::vector<std::string>{"pong 12"});
    EXPECT_EQ(e.time.FixedDepth, 5);
    EXPECT_EQ(e.front.ForceMode, 0);
    EXPECT_EQ(e.front.QuitRequested, 0);
}

TEST(Interpreter, SetboardReadsSideCastlingAndEnPassant) {
    struct Case {
        const char* fen;
        std::uint8_t side, castle, ep;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 0, 0, 10},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 1, 33, 10},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 1", 0, 21, 10},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KKKK - 0 1", 0, 1, 10},
        // e3 with a black pawn beside e4: Black may take en passant on column 4.
        {"rnbqkbnr/pppp1ppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", 1, 33, 4},
        // e3 with no black pawn beside e4: no en-passant right.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 1, 33, 10},
        // d6 with a white pawn on e5 beside the black pawn on d5.
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", 0, 33, 3},
        // d6 but the wrong side to move: ignored.
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq d6 0 3", 1, 33, 10},
        // A text cut short after the castling field.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ", 0, 3, 10},
    };
    for (const Case& c : cases) {
        TestEngine t;
        XboardFrontEnd& e = t.started();
        t.command(std::string("setboard ") + c.fen);
        EXPECT_EQ(e.game.position().SideToMove, c.side) << c.fen;
        EXPECT_EQ(e.game.position().CastleRights[0], c.castle) << c.fen;
        EXPECT_EQ(e.game.position().EpFile[0], c.ep) << c.fen;
        EXPECT_EQ(e.game.position().Flipped, 0);
        EXPECT_EQ(e.front.ForceMode, 1);
        EXPECT_EQ(e.core.book.outOfBook, 1);
    }
}

TEST(Interpreter, SetboardPlacesThePiecesAndCheckFlags) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    // White king on e1 checked by a black rook on e8; black king on a8.
    t.command("setboard k3r3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(e.game.position().GameBoard[21], TopKing);
    EXPECT_EQ(e.game.position().GameBoard[25], TopRook);
    EXPECT_EQ(e.game.position().GameBoard[95], BottomKing);
    int occupied = 0;
    for (int s = 21; s <= 98; ++s)
        if (e.game.position().GameBoard[s] != Empty && e.game.position().GameBoard[s] != Border) ++occupied;
    EXPECT_EQ(occupied, 3);
    EXPECT_EQ(e.game.position().BottomInCheck[0], 1);
    EXPECT_EQ(e.game.position().TopInCheck[0], 0);
}

TEST(Interpreter, RefusedSetboardKeepsEverything) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    e.front.ForceMode = 0;
    e.game.SetMoveCounts(5, e.game.OpponentMoveCount());
    const Position before = e.game.position();
    const std::vector<std::string> shown = t.command("setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1 extra/kk");
    ASSERT_EQ(shown.size(), 13u);
    EXPECT_EQ(shown[2], ". . . . k . . .  8");
    EXPECT_EQ(shown[9], ". . . . K . . R  1");
    e.front.ForceMode = 0;
    EXPECT_EQ(t.command("setboard 4k3/8/8/8/8/8/8/4R2R w K - 0 1"),
              std::vector<std::string>{"tellusererror Illegal position"});
    EXPECT_EQ(e.game.position().GameBoard, before.GameBoard);
    EXPECT_EQ(e.game.position().CastleRights[0], before.CastleRights[0]);
    EXPECT_EQ(e.front.ForceMode, 0);
}

TEST(Interpreter, NewGameDrawsTheVariationBonus) {
    TestEngine t;
    t.console.output.clear();
    XboardFrontEnd& e = *t.engine;
    e.settings.VaryMoves = 1;
    t.random = ScriptedRandom({0, 1, 2, 5});
    e.StartNewGame();
    EXPECT_EQ(e.eval.VaryBonus[0], -1);
    EXPECT_EQ(e.eval.VaryBonus[1], 0);
    EXPECT_EQ(e.eval.VaryBonus[2], 1);
    EXPECT_EQ(e.eval.VaryBonus[3], 1);
    EXPECT_EQ(e.eval.VaryBonus[4], -1);  // the script has run out: draws of 0
}

}  // namespace
}  // namespace tarvolen::testing
