// The time of one engine turn, as both searches and the front ends measure
// it: hundredths since the turn began as of the last measurement (what the
// thinking output prints), and milliseconds read at once (what a search that
// budgets its own time stops by).  The speed limitation's pauses are timed
// here too.
#pragma once

#include <cstdint>

#include "runtime/Clock.h"
#include "search/SearchOptions.h"

namespace tarvolen {

class TurnTimer {
public:
    explicit TurnTimer(Clock& clock) : clock_(clock) {}

    void Start() {
        startHundredths_ = clock_.hundredths();
        startMilliseconds_ = clock_.milliseconds();
        elapsed_ = 0;
    }
    // Between turns: nothing has elapsed.
    void ClearElapsed() { elapsed_ = 0; }
    void Measure() { elapsed_ = clock_.hundredths() - startHundredths_; }
    // Hundredths since Start as of the last Measure.
    std::int64_t Elapsed() const { return elapsed_; }
    // Milliseconds since Start, now.
    std::int64_t ElapsedMilliseconds() { return clock_.milliseconds() - startMilliseconds_; }

    // The speed limitation: once a turn has counted more nodes than the
    // limit, at most one checkpoint a second.  Waits in short sleeps until a
    // second has passed since 'reference', which then moves to now.
    void SpeedLimitPause(const SearchOptions& options, std::uint64_t nodes, std::int64_t& reference) {
        if (options.SpeedLimitMode == SpeedLimitOff || nodes <= static_cast<std::uint64_t>(options.SpeedLimit)) return;
        for (;;) {
            Measure();
            if (elapsed_ - reference >= 100) break;
            clock_.pause(1);
        }
        reference = elapsed_;
    }

private:
    Clock& clock_;
    std::int64_t startHundredths_ = 0;
    std::int64_t startMilliseconds_ = 0;
    std::int64_t elapsed_ = 0;
};

}  // namespace tarvolen
