/*
 * Turns the clock into a soft and hard limit for one turn and decides after each iteration whether
 * another may start. BudgetFor derives both limits; SetClassicTargetsFromBudget converts them to
 * the classic search's targets. TurnBudget::Start must run at the start of a turn to reset the
 * state that IterationDone builds up from best-move changes and score falls, which lengthen the
 * soft limit.
 */
#include "search/TimeBudget.h"

#include <algorithm>

namespace tarvolen {

TimeBudget BudgetFor(const TimeControl& time) {
    TimeBudget b;
    if (!time.ClockReceived) {
        if (time.MoveTimeTarget >= UnlimitedMoveTime) return b;
        b.limited = true;
        b.fixed = true;
        // A fixed move time gives equal soft and hard limits of ten times the target, at least 1.
        b.soft = b.hard = std::max<std::int64_t>(1, time.MoveTimeTarget * 10);
        return b;
    }
    b.limited = true;
    const std::int64_t clock = std::max<std::int64_t>(0, time.ClockMilliseconds - MoveOverheadMilliseconds);
    const int movesToGo = time.MovesToGo > 0 ? std::min(time.MovesToGo, LongestMovesToGo) : SuddenDeathMovesToGo;
    const std::int64_t increment = std::max<std::int64_t>(0, time.IncrementMilliseconds);
    // With one move to go the increment is not added.
    std::int64_t soft = clock / movesToGo + (movesToGo > 1 ? increment * IncrementQuarters / 4 : 0);
    const int share = movesToGo == 1 ? HardClockPercentLastMove : HardClockPercent;
    const std::int64_t hard = std::max<std::int64_t>(1, std::min(soft * HardPerSoft, clock * share / 100));
    // Soft never exceeds hard.
    b.soft = std::max<std::int64_t>(1, std::min(soft, hard));
    b.hard = hard;
    return b;
}

void SetClassicTargetsFromBudget(TimeControl& time) {
    const TimeBudget b = BudgetFor(time);
    time.ClockTimeTarget = std::max<std::int64_t>(1, b.soft / 10);
    // RemainingClock is twice a tenth of the hard limit plus 100, at least 20.
    time.RemainingClock = std::max<std::int64_t>(20, 2 * (b.hard / 10 + 100));
}

void TurnBudget::Start(const TimeControl& time) {
    budget_ = BudgetFor(time);
    changes_ = 0;
    scored_ = false;
    lastScore_ = 0;
    fall_ = 0;
}

std::int64_t TurnBudget::StretchedSoft() const {
    int stretch = 100 + ChangePercent * changes_ / 2;
    stretch += FallMaxPercent * std::min(fall_, FallFull) / FallFull;
    stretch = std::min(stretch, StretchMaxPercent);
    return budget_.soft * stretch / 100;
}

bool TurnBudget::IterationDone(bool bestMoveChanged, int score, std::int64_t elapsedMilliseconds) {
    // Changes halve each iteration and add 2 on a new best move: changed, changed, kept gives 2,
    // 3, 1.
    changes_ = changes_ / 2 + (bestMoveChanged ? 2 : 0);
    fall_ = scored_ ? std::max(0, lastScore_ - score) : 0;
    scored_ = true;
    lastScore_ = score;
    // An unlimited or fixed budget never stops the search here.
    if (!budget_.limited || budget_.fixed) return false;
    return elapsedMilliseconds * 100 >= StretchedSoft() * NextIterationPercent;
}

}  // namespace tarvolen
