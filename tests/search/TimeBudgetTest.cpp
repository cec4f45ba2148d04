// The clock of a search that budgets its own time: the soft and hard limits
// a time control gives, and when an iteration ends the turn.
#include <gtest/gtest.h>

#include "search/TimeBudget.h"

namespace tarvolen::testing {
namespace {

TimeControl Clock(std::int64_t ms, std::int64_t incrementMs, std::int32_t movesToGo) {
    TimeControl t;
    t.ClockReceived = true;
    t.ClockMilliseconds = ms;
    t.IncrementMilliseconds = incrementMs;
    t.MovesToGo = movesToGo;
    return t;
}

TEST(TimeBudget, LimitsFollowTheClockTheIncrementAndTheMovesToGo) {
    struct Case {
        const char* name;
        TimeControl time;
        std::int64_t soft, hard;
    };
    const Case cases[] = {
        // (60000 - 30) / 40 = 1499; hard 5 x soft.
        {"one minute, sudden death", Clock(60000, 0, 0), 1499, 7495},
        // 970 / 40 + 3/4 of 10 = 31; hard 5 x 31.
        {"1 s + 0.01 s", Clock(1000, 10, 0), 31, 155},
        // 10 s for 40 moves: 9970 / 40 = 249.
        {"40 moves in 10 s", Clock(10000, 0, 40), 249, 1245},
        // The last move before the control may take 80 % of the clock.
        {"last move before a control", Clock(1000, 0, 1), 776, 776},
        // Little left: 70 / 40 + 7 = 8; the hard limit is 35 % of the 70 ms.
        {"100 ms and 10 ms a move", Clock(100, 10, 0), 8, 24},
        // Less than the overhead: one millisecond, never nothing.
        {"less than the overhead", Clock(20, 0, 0), 1, 1},
        // More moves to go than the horizon: shared over 50.
        {"80 moves to go", Clock(5030, 0, 80), 100, 500},
    };
    for (const Case& c : cases) {
        const TimeBudget b = BudgetFor(c.time);
        EXPECT_TRUE(b.limited) << c.name;
        EXPECT_EQ(b.soft, c.soft) << c.name;
        EXPECT_EQ(b.hard, c.hard) << c.name;
        EXPECT_LE(b.hard, std::max<std::int64_t>(1, c.time.ClockMilliseconds - MoveOverheadMilliseconds)) << c.name;
    }
}

// Under UCI the classic search takes its target and cap from the same
// budget: the target is the soft limit, and its own cap, half the clock it is
// given less a second (hundredths), lands on the hard limit.
TEST(TimeBudget, ClassicTargetsComeFromTheBudget) {
    struct Case {
        const char* name;
        TimeControl time;
        std::int64_t target, clock;  // hundredths
    };
    const Case cases[] = {
        // (5500 - 30) / 40 + 750 = 886 ms; hard min(5 x 886, 35 % of 5470) = 1914 ms.
        {"5.5 s + 1 s", Clock(5500, 1000, 0), 88, 2 * (191 + 100)},
        // 1499 ms and 7495 ms.
        {"one minute, sudden death", Clock(60000, 0, 0), 149, 2 * (749 + 100)},
        // 31 ms and 155 ms: the target never 0.
        {"1 s + 0.01 s", Clock(1000, 10, 0), 3, 2 * (15 + 100)},
        {"less than the overhead", Clock(20, 0, 0), 1, 200},
    };
    for (const Case& c : cases) {
        TimeControl t = c.time;
        SetClassicTargetsFromBudget(t);
        EXPECT_EQ(t.ClockTimeTarget, c.target) << c.name;
        EXPECT_EQ(t.RemainingClock, c.clock) << c.name;
        EXPECT_EQ(t.RemainingClock / 2 - 100, BudgetFor(c.time).hard / 10) << c.name;
    }
}

TEST(TimeBudget, TimePerMoveIsSpentWholeAndNoLimitMeansNone) {
    TimeControl perMove;
    perMove.MoveTimeTarget = 190;  // hundredths
    const TimeBudget b = BudgetFor(perMove);
    EXPECT_TRUE(b.limited);
    EXPECT_TRUE(b.fixed);
    EXPECT_EQ(b.soft, 1900);
    EXPECT_EQ(b.hard, 1900);
    TurnBudget turn;
    turn.Start(perMove);
    EXPECT_FALSE(turn.IterationDone(false, 0, 1800));
    EXPECT_FALSE(turn.OutOfTime(1899));
    EXPECT_TRUE(turn.OutOfTime(1900));

    TimeControl unlimited;
    unlimited.MoveTimeTarget = UnlimitedMoveTime;
    turn.Start(unlimited);
    EXPECT_FALSE(turn.Budget().limited);
    EXPECT_FALSE(turn.IterationDone(true, -500, 1000000000));
    EXPECT_FALSE(turn.OutOfTime(1000000000));
}

TEST(TimeBudget, ChangesOfTheBestMoveAndAFallingScoreEarnMoreTime) {
    // Soft 1499 ms: a calm iteration ends the turn past half of it.
    TurnBudget calm;
    calm.Start(Clock(60000, 0, 0));
    EXPECT_FALSE(calm.IterationDone(false, 20, 700));
    EXPECT_TRUE(calm.IterationDone(false, 20, 750));

    // A new best move stretches the soft limit by half.
    TurnBudget unsettled;
    unsettled.Start(Clock(60000, 0, 0));
    EXPECT_FALSE(unsettled.IterationDone(false, 20, 100));
    EXPECT_FALSE(unsettled.IterationDone(true, 20, 1100));
    EXPECT_EQ(unsettled.StretchedSoft(), 2248);
    // Calm again: the stretch fades by half each iteration.
    EXPECT_TRUE(unsettled.IterationDone(false, 20, 1200));
    EXPECT_EQ(unsettled.StretchedSoft(), 1873);

    // A fall of a pawn or more adds half as well.
    TurnBudget falling;
    falling.Start(Clock(60000, 0, 0));
    EXPECT_FALSE(falling.IterationDone(false, 50, 100));
    EXPECT_FALSE(falling.IterationDone(false, -60, 1000));
    EXPECT_EQ(falling.StretchedSoft(), 2248);

    // Whatever happens, the hard limit holds.
    EXPECT_FALSE(falling.OutOfTime(7494));
    EXPECT_TRUE(falling.OutOfTime(7495));
}

}  // namespace
}  // namespace tarvolen::testing
