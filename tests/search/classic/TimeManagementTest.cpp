// The time limit of a turn, the stop test and the score texts.
#include <gtest/gtest.h>

#include "frontend/ThinkingOutput.h"
#include "search/classic/TimeManagement.h"
#include "support/EngineFixture.h"

namespace tarvolen::testing {
namespace {

// One row of the table below: the clock, the search's scores and flags, and the limit
// ComputeTimeLimit must return. The brace initialisers fill these fields by position, so the field
// order must not change.
struct LimitCase {
    const char* what;
    std::int32_t movesPerControl;
    std::int64_t target, remaining;
    std::int16_t score, staticScore, previousScore;
    std::uint8_t windowState, inCheck, humanDelay, thinkFactor, lastMoveIndex;
    std::int16_t engineMoves;
    std::int64_t expected;
};

TEST(TimeLimit, Rules) {
    // The limit starts from the target and is scaled by the score. For an increment game, even
    // gives 1000, 100 ahead gives 960 and 200 ahead gives 920. Clock safety caps the limit by what
    // remains on the clock, and with 150 left the cap can go below zero, to -25.
    const LimitCase cases[] = {
        {"increment game, slightly ahead", 0, 1000, 100000, 100, 100, 100, 0, 0, 0, 75, 5, 3, 960},
        {"increment game, well ahead", 0, 1000, 100000, 200, 200, 200, 0, 0, 0, 75, 5, 3, 920},
        {"increment game, even", 0, 1000, 100000, 0, 0, 0, 0, 0, 0, 75, 5, 3, 1000},
        {"increment game, a little behind: halves to even", 0, 150, 100000, -50, -50, -50, 0, 0, 0, 75, 5, 3, 154},
        {"increment game, behind", 0, 1000, 100000, -100, -100, -100, 0, 0, 0, 75, 5, 3, 1060},
        {"unstable root", 40, 1000, 100000, 0, 0, 32400, 0, 0, 0, 75, 5, 3, 10000},
        {"failed window", 40, 1000, 100000, 0, 0, 0, 2, 0, 0, 75, 5, 3, 10000},
        {"easy gain", 40, 1000, 100000, 100, -200, 100, 0, 0, 0, 75, 5, 3, 400},
        {"smaller gain", 40, 1000, 100000, 100, 0, 100, 0, 0, 0, 75, 5, 3, 800},
        {"in check at the root", 40, 1000, 100000, 0, 0, 0, 0, 1, 0, 75, 5, 3, 600},
        {"human, one legal move, slow", 40, 3000, 100000, 0, 0, 0, 0, 0, 1, 75, 0, 3, 300},
        {"human, one legal move, fast", 40, 3000, 100000, 0, 0, 0, 0, 0, 1, 114, 0, 3, 456},
        {"clock safety", 40, 800, 1000, 0, 0, 0, 0, 0, 0, 75, 5, 3, 400},
        {"clock safety can go negative", 40, 800, 150, 0, 0, 0, 0, 0, 0, 75, 5, 3, -25},
        {"last move before the control", 40, 990, 1000, 0, 0, 32400, 0, 1, 0, 75, 5, 39, 990},
    };
    for (const LimitCase& c : cases) {
        // Each row gets a fresh TimeControl, Settings and SearchState, because ComputeTimeLimit
        // can write to the state (see the next test), and that would otherwise leak into later
        // rows.
        TimeControl time;
        // ClockReceived selects the clock rules; without it the fixed MoveTimeTarget is returned,
        // as the test further down shows.
        time.ClockReceived = true;
        time.MovesPerControl = c.movesPerControl;
        time.ClockTimeTarget = c.target;
        time.RemainingClock = c.remaining;
        Settings settings;
        settings.HumanDelay = c.humanDelay;
        SearchState s;
        s.Score = c.score;
        s.StaticRootScore = c.staticScore;
        s.PreviousScore = c.previousScore;
        // The stored byte is cast straight to WindowFailure; the row "failed window" uses 2 and
        // gets 10000.
        s.WindowState = static_cast<WindowFailure>(c.windowState);
        s.ThinkFactor = c.thinkFactor;
        const TimeLimitInputs in{time, settings, c.engineMoves, c.inCheck, c.lastMoveIndex};
        EXPECT_EQ(ComputeTimeLimit(in, s), c.expected) << c.what;
    }
}

// On instability ComputeTimeLimit sets PreviousScore to 32400. That is why the "unstable root" row
// feeds 32400 directly, and why a later call with the score settled still gets 10000.
TEST(TimeLimit, InstabilityHoldsUntilTheIterationEnds) {
    TimeControl time;
    time.ClockReceived = true;
    time.MovesPerControl = 40;
    time.ClockTimeTarget = 1000;
    time.RemainingClock = 100000;
    Settings settings;
    SearchState s;
    s.Score = 40;
    s.PreviousScore = 0;  // 40 > 0 + 6 x 2 + 11
    s.StaticRootScore = 40;
    const TimeLimitInputs in{time, settings, 3, 0, 5};
    EXPECT_EQ(ComputeTimeLimit(in, s), 10000);
    EXPECT_EQ(s.PreviousScore, 32400);
    s.Score = 0;
    EXPECT_EQ(ComputeTimeLimit(in, s), 10000);
}

// No clock was received, so the 740 is returned as it is, whatever the score.
TEST(TimeLimit, WithoutAClockTheFixedTargetApplies) {
    TimeControl time;
    time.MoveTimeTarget = 740;
    Settings settings;
    SearchState s;
    EXPECT_EQ(ComputeTimeLimit(TimeLimitInputs{time, settings, 0, 0, 5}, s), 740);
}

TEST(StopTest, TheTurnEndsOnceTheLimitIsPassed) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("xboard");
    t.command("st 1");  // 90 hundredths
    t.command("go");
    // Cleared so that only output from the slices below is checked.
    t.console.output.clear();
    e.EngineStage();  // the first slice; no time has passed
    // rfind(prefix, 0) == 0 is a starts-with test: no line may be a move yet.
    for (const auto& line : t.console.output) EXPECT_NE(line.rfind("move ", 0), 0u) << line;
    ASSERT_NE(e.driver.state().NodeCount, 0u);
    // Exactly at the limit of 90 the turn goes on; one more hundredth ends it, with the move
    // printed and NodeCount reset to 0.
    t.clock.now += 90;
    e.EngineStage();
    for (const auto& line : t.console.output) EXPECT_NE(line.rfind("move ", 0), 0u) << line;
    t.clock.now += 1;
    e.EngineStage();
    EXPECT_EQ(t.console.output.back().rfind("move ", 0), 0u);
    EXPECT_EQ(e.driver.state().NodeCount, 0u);
}

TEST(FormatScore, PawnsWithTwoDecimals) {
    // Scores are centipawns. The sign is kept even when the whole pawns are zero, so -5 gives
    // "-0.05".
    const std::pair<std::int16_t, const char*> cases[] = {
        {123, "1.23"}, {-5, "-0.05"}, {40, "0.40"}, {0, "0.00"}, {-1, "-0.01"}, {31998, "319.98"}, {-32000, "-320.00"},
    };
    for (const auto& [score, text] : cases) EXPECT_EQ(FormatScore(score).view(), text) << score;
}

TEST(Resignation, ThresholdDepthAndTime) {
    struct Case {
        std::int16_t threshold, score;
        std::uint8_t iterationDepth;  // the next iteration's depth: one more than the last completed
        std::int64_t elapsed;
        bool resigns;
    };
    // With threshold 5, resigning needs a score below -500, a next-iteration depth of 8, and at
    // least 100 hundredths elapsed. A threshold of 0 turns resigning off.
    const Case cases[] = {
        {5, -500, 8, 500, false},  // exactly the threshold
        {5, -501, 8, 500, true},
        {5, -600, 7, 500, false},  // last iteration of depth 6
        {5, -600, 8, 500, true},   // depth 7
        {5, -600, 8, 99, false},   // less than a second
        {5, -600, 8, 100, true},
        {0, -3000, 20, 5000, false},  // resigning off
        {99, -9901, 20, 5000, true},
    };
    for (const Case& c : cases) {
        TestEngine t;
        XboardFrontEnd& e = t.started();
        e.settings.ResignThreshold = c.threshold;
        e.driver.state().Score = c.score;
        e.driver.state().IterationDepth = c.iterationDepth;
        // The order matters: the turn clock starts, the fake clock advances, then MeasureElapsed
        // records the time that ShouldResign reads.
        e.driver.StartTurnClock();
        t.clock.now += c.elapsed;
        e.driver.MeasureElapsed();
        EXPECT_EQ(e.ShouldResign(), c.resigns) << c.score << " depth " << int(c.iterationDepth);
    }
}

}  // namespace
}  // namespace tarvolen::testing
