// Time as the engine sees it: a monotonic count of hundredths of a second for
// measuring its own thinking time, and a millisecond tick used once to seed the
// random generator.  Injected so that tests control time exactly.
#pragma once

#include <cstdint>

namespace tarvolen {

class Clock {
public:
    virtual ~Clock() = default;
    // Hundredths of a second since an arbitrary fixed point; never goes back,
    // so daylight-saving changes or clock adjustments do not disturb a turn.
    virtual std::int64_t hundredths() = 0;
    // The same count in milliseconds, where the clock has them: what a search
    // that budgets its own time measures with.
    virtual std::int64_t milliseconds() { return hundredths() * 10; }
    // A millisecond tick count, used to seed the random generator.
    virtual std::uint32_t tickMilliseconds() = 0;
    // Waits about the given number of hundredths (short waits that would
    // otherwise burn a core polling the clock).
    virtual void pause(std::int64_t hundredths) = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t hundredths() override;
    std::int64_t milliseconds() override;
    std::uint32_t tickMilliseconds() override;
    void pause(std::int64_t hundredths) override;
};

}  // namespace tarvolen
