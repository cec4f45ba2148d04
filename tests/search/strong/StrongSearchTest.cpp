// The strong search: mates on two threads, a search on its own copy of the
// position, the stop rules of time and depth, and its configuration keys.
// What both searches must do is tested over both in ../BothSearchesTest.cpp.
#include <gtest/gtest.h>

#include "search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

SearchOutcome StrongToDepth(const std::string& fen, int depth) {
    return SearchToDepth(fen, depth, [] { return 9999; }, SearchKind::Strong);
}

// Helper threads share the table and stop with the main worker: the mates
// are found with their scores, the turn ends at its depth.
TEST(StrongSearch, FindsMatesOnTwoThreads) {
    for (const MateCase& c : MateCases) {
        TestEngine t;
        XboardFrontEnd& e = t.started();
        e.settings.Search = SearchKind::Strong;
        ASSERT_TRUE(e.driver.SetStrongThreads(2));
        EXPECT_EQ(e.driver.StrongThreads(), 2);
        t.command("xboard");
        t.command(std::string("setboard ") + c.fen);
        t.command("sd " + std::to_string(2 * c.movesToMate + 1));
        t.command("go");
        e.driver.StartTurnClock();
        ASSERT_TRUE(e.driver.PrepareRoot());
        do {
            e.driver.RunSlice();
        } while (!e.driver.Checkpoint(false, e.time, e.game.EngineMoveCount()));
        EXPECT_EQ(e.driver.Summary().score, 32000 - 2 * c.movesToMate) << c.fen;
        e.driver.EndTurn(false);
        EXPECT_FALSE(e.driver.TurnInProgress());
    }
    TestEngine t;
    XboardFrontEnd& e = t.started();
    EXPECT_FALSE(e.driver.SetStrongThreads(0));
    EXPECT_FALSE(e.driver.SetStrongThreads(100000));
    EXPECT_EQ(e.driver.StrongThreads(), 1);
}

// The strong search thinks on a copy of the position: the game's board,
// root list and scratch plies are as the root preparation left them.
TEST(StrongSearch, SearchesItsOwnCopyOfThePosition) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    e.settings.Search = SearchKind::Strong;
    t.command("xboard");
    t.command("setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    t.command("sd 6");
    t.command("go");
    e.driver.StartTurnClock();
    ASSERT_TRUE(e.driver.PrepareRoot());
    const Position before = e.game.position();
    do {
        e.driver.RunSlice();
    } while (!e.driver.Checkpoint(false, e.time, e.game.EngineMoveCount()));
    const Position& after = e.game.position();
    EXPECT_GT(e.driver.Summary().nodes, 10000u);
    EXPECT_EQ(after.SearchBoard, before.SearchBoard);
    EXPECT_EQ(after.GameBoard, before.GameBoard);
    // (The thinking output names its moves on the scratch plies.)
    for (int ply = 0; ply < ScratchPly; ++ply)
        for (int slot = 0; slot < MoveSlots; ++slot) {
            ASSERT_EQ(after.Moves.from(slot, ply), before.Moves.from(slot, ply)) << ply << " " << slot;
            ASSERT_EQ(after.Moves.to(slot, ply), before.Moves.to(slot, ply)) << ply << " " << slot;
        }
    for (int square = 0; square < BoardCells; ++square)
        for (int ply = 0; ply < ScratchPly; ++ply) ASSERT_EQ(after.backup(square, ply), before.backup(square, ply));
    EXPECT_EQ(after.TopInCheck, before.TopInCheck);
    // The best move is one of the game's root moves, found by its slot.
    const LineMove best = e.driver.BestMove();
    const int slot = e.driver.BestRootSlot();
    EXPECT_EQ(after.Moves.from(slot, 1), best.from);
    EXPECT_EQ(after.Moves.to(slot, 1), best.to);
}

TEST(StrongSearch, DeeperSearchesSeeMore) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    EXPECT_LT(StrongToDepth(fen, 5).nodes, StrongToDepth(fen, 8).nodes);
}

// A clock that moves one hundredth each time it is read: the search's
// polls are what advance time.
class ReadingClock final : public Clock {
public:
    std::int64_t hundredths() override { return ++now; }
    std::uint32_t tickMilliseconds() override { return 1; }
    void pause(std::int64_t h) override { now += h > 0 ? h : 1; }
    std::int64_t now = 0;
};

TEST(StrongSearch, KeepsToTheTimePerMove) {
    ScriptedConsole console;
    ReadingClock clock;
    ScriptedRandom random;
    TempDir dir;
    EngineAssembly parts(console, clock, random, TextFiles(dir.str()));
    XboardFrontEnd& e = parts.engine;
    e.StartUp();
    e.settings.Search = SearchKind::Strong;
    auto command = [&](const std::string& line) {
        e.front.InputLine.assign(line);
        e.InterpretLine();
    };
    command("xboard");
    command("setboard r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1");
    command("st 2");
    command("go");
    console.output.clear();
    int slices = 0;
    do {
        e.EngineStage();
        ++slices;
    } while (e.driver.TurnInProgress() && slices < 100);
    EXPECT_FALSE(e.driver.TurnInProgress());
    // About one poll per 1024 nodes moved the clock; the turn ended soon
    // after its limit.
    EXPECT_GT(e.driver.Elapsed(), 150);
    EXPECT_LT(e.driver.Elapsed(), 260);
    ASSERT_FALSE(console.output.empty());
    bool moved = false;
    for (const auto& line : console.output) moved = moved || line.rfind("move ", 0) == 0;
    EXPECT_TRUE(moved);
}

TEST(StrongSearch, ConfigurationKeyTurnsItOn) {
    TestEngine t;
    t.dir.write("TConfig.txt", "sea 1\n");
    t.engine->StartUp();
    EXPECT_EQ(t.engine->settings.Search, SearchKind::Strong);
    const auto& out = t.console.output;
    EXPECT_NE(std::find(out.begin(), out.end(), "Settings changed: Strong search is turned on."), out.end());
    TestEngine plain;
    plain.dir.write("TConfig.txt", "sea 0\n");
    plain.engine->StartUp();
    EXPECT_EQ(plain.engine->settings.Search, SearchKind::Classic);
}

TEST(StrongSearch, FeatureKeyChoosesThePartsSwitchedOff) {
    struct Case {
        const char* config;
        std::uint16_t off;
    };
    const Case cases[] = {
        {"", strong::DefaultOff},
        {"sfo 0\n", 0},  // every part on
        {"sfo 5\n", strong::NullMove | strong::LeafPruning},
        {"sfo 8191\n", 8191},
        {"sfo 8192\n", strong::DefaultOff},  // out of range: ignored
        {"sfo x\n", strong::DefaultOff},
        {"sfo 12345\n", strong::DefaultOff},  // five digits
    };
    for (const Case& c : cases) {
        TestEngine t;
        t.dir.write("TConfig.txt", std::string("sea 1\n") + c.config);
        t.engine->StartUp();
        EXPECT_EQ(t.engine->settings.StrongFeaturesOff, c.off) << c.config;
    }
}

}  // namespace
}  // namespace tarvolen::testing
