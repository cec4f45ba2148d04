/*
 * Implements the clock on std::chrono's steady clock, so readings only go forward; hundredths and
 * the tick are both taken from its millisecond reading.
 */
#include "runtime/Clock.h"

#include <chrono>
#include <thread>

namespace tarvolen {

std::int64_t SystemClock::hundredths() { return milliseconds() / 10; }

std::int64_t SystemClock::milliseconds() {
    using namespace std::chrono;
    return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::uint32_t SystemClock::tickMilliseconds() {
    using namespace std::chrono;
    // The cast keeps only the low 32 bits, so the tick wraps around.
    return static_cast<std::uint32_t>(duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::pause(std::int64_t hundredths) {
    // Zero or negative waits return at once; others sleep ten milliseconds per hundredth.
    if (hundredths > 0) std::this_thread::sleep_for(std::chrono::milliseconds(hundredths * 10));
}

}  // namespace tarvolen
