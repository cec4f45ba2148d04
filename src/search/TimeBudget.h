// The clock of a search that budgets its own time, as engines of today do:
// it spends the whole clock, counts the increment and the moves to the next
// control in, and keeps only a small fixed overhead for the interface's lag.
//
// Two limits per move: the soft one (an iteration that ends past it is the
// last: the next would not finish in time), stretched while the best move
// keeps changing or the score falls; and the hard one, at which the search
// stops wherever it is.
#pragma once

#include <cstdint>

#include "search/TimeControl.h"

namespace tarvolen {

// Kept off the clock for the time the interface and the system take to pass
// the move on, in milliseconds.
inline constexpr std::int64_t MoveOverheadMilliseconds = 30;
// Without a move count, the clock is shared as though this many moves were
// left; a longer count is cut to the second number.
inline constexpr int SuddenDeathMovesToGo = 40;
inline constexpr int LongestMovesToGo = 50;
// The share of the increment the soft limit adds (in quarters).
inline constexpr int IncrementQuarters = 3;
// The hard limit: this many times the soft limit, but never more than this
// share (in percent) of the clock, or of the last move's before a control.
inline constexpr int HardPerSoft = 5;
inline constexpr int HardClockPercent = 35;
inline constexpr int HardClockPercentLastMove = 80;
// An iteration ends the turn once the time spent passes this share (in
// percent) of the stretched soft limit: the next one would take about as
// long again as all before it.
inline constexpr int NextIterationPercent = 50;
// The stretch: each recent change of the best move adds this many percent;
// a fall of the score since the iteration before adds up to FallMaxPercent
// (a fall of FallFull centipawns or more); the whole stretch is at most StretchMaxPercent.
inline constexpr int ChangePercent = 50;
inline constexpr int FallMaxPercent = 50;
inline constexpr int FallFull = 100;
inline constexpr int StretchMaxPercent = 300;

struct TimeBudget {
    bool limited = false;        // false: no time limit (fixed depth, infinite analysis)
    bool fixed = false;          // a time per move, to be spent whole: only the hard limit counts
    std::int64_t soft = 0;       // milliseconds
    std::int64_t hard = 0;       // milliseconds
};

// The budget of one move from the time control.
TimeBudget BudgetFor(const TimeControl& time);

// The classic search's per-move target and clock (hundredths) from the
// budget, for interfaces whose clock serves both searches (UCI): the target
// is the soft limit, and the clock is set so that the classic search's own
// cap (half the clock less a second) falls on the hard limit.  Needs the
// raw clock, increment and moves to go filled in.
void SetClassicTargetsFromBudget(TimeControl& time);

// The stop rules of one turn.
class TurnBudget {
public:
    void Start(const TimeControl& time);
    const TimeBudget& Budget() const { return budget_; }

    // After each complete iteration: whether its best move differs from the
    // last iteration's, and its score.  True when the turn should end.
    bool IterationDone(bool bestMoveChanged, int score, std::int64_t elapsedMilliseconds);
    // Inside an iteration: the hard limit.
    bool OutOfTime(std::int64_t elapsedMilliseconds) const {
        return budget_.limited && elapsedMilliseconds >= budget_.hard;
    }
    // The soft limit as stretched now, in milliseconds.
    std::int64_t StretchedSoft() const;

private:
    TimeBudget budget_;
    int changes_ = 0;        // recent changes of the best move, in halves (older ones fade)
    bool scored_ = false;
    int lastScore_ = 0;      // the last complete iteration's score
    int fall_ = 0;           // how far the score fell in the last iteration
};

}  // namespace tarvolen
