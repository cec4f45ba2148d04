#include "search/classic/TimeManagement.h"

#include <cmath>

namespace tarvolen {

namespace {
// Rounds to the nearest integer, halves to even.
std::int64_t Nearest(double x) { return static_cast<std::int64_t>(std::nearbyint(x)); }
}  // namespace

std::int64_t ComputeTimeLimit(const TimeLimitInputs& in, SearchState& s) {
    const TimeControl& t = in.time;
    if (!t.ClockReceived) return t.MoveTimeTarget;

    const std::int64_t target = t.ClockTimeTarget;
    const int style = in.settings.SpeculativeStyle;
    const int score = s.Score;
    std::int64_t limit = target;

    // Without a move count to reach, spend a little less when winning and a
    // little more when behind.
    if (t.MovesPerControl == 0) {
        if (score > 160)
            limit = Nearest(static_cast<double>(target) * 0.92);
        else if (score > 60)
            limit = Nearest(static_cast<double>(target) * 0.96);
        else if (score >= -70 && score < -20)
            limit = Nearest(static_cast<double>(target) * 1.03);
        else if (score < -70)
            limit = Nearest(static_cast<double>(target) * 1.06);
    }
    // An unstable root (a changed best move or a failed window) gets ten times
    // the time until its iteration is complete.
    if (s.WindowState != WindowFailure::None || score < s.PreviousScore - (6 * style + 3) ||
        score > s.PreviousScore + 6 * style + 11) {
        limit = Nearest(10.0 * static_cast<double>(target));
        s.PreviousScore = 32400;
    }
    if (score > -250 && score < 250 && score > s.StaticRootScore + 250) limit = Nearest(static_cast<double>(limit) * 0.5);
    if (score > -250 && score < 250 && score > s.StaticRootScore + 80) limit = Nearest(static_cast<double>(limit) * 0.8);
    if (in.rootInCheck != 0 && target * 7 / 10 < limit) limit = Nearest(static_cast<double>(limit) * 0.6);
    if (in.settings.HumanDelay) {
        if (in.rootLastMoveIndex == 0 && limit > 400) limit = 400;
        limit = Nearest(static_cast<double>(limit) * s.ThinkFactor / 100.0);
    }
    if (t.RemainingClock / 2 < limit) limit = t.RemainingClock / 2 - 100;
    if (t.MovesPerControl > 0 && in.engineMoveCount % t.MovesPerControl == t.MovesPerControl - 1) limit = target;
    return limit;
}

}  // namespace tarvolen
