// Scripted stand-ins for the console, the clock and the random generator.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runtime/Clock.h"
#include "runtime/Console.h"
#include "runtime/Random.h"

namespace tarvolen::testing {

// Hands out its queued lines first in, first out, and reports EndOfInput on every read after the
// queue is empty; output and errors are kept in the order written.
class ScriptedConsole final : public Console {
public:
    explicit ScriptedConsole(std::vector<std::string> lines = {}) : input_(lines.begin(), lines.end()) {}
    void feed(const std::string& line) { input_.push_back(line); }

    // At the end of input 'line' is left as it was, so the caller must check the status before
    // using it.
    ReadStatus readLine(ShortText& line) override {
        if (input_.empty()) return ReadStatus::EndOfInput;
        line.assign(input_.front());
        input_.pop_front();
        return ReadStatus::Line;
    }
    void writeLine(std::string_view text) override { output.emplace_back(text); }
    void writeError(std::string_view text) override { errors.emplace_back(text); }

    std::vector<std::string> output;
    std::vector<std::string> errors;

private:
    std::deque<std::string> input_;
};

// Time moves only through pause or by setting 'now'; pause adds exactly 'h' hundredths.
class ManualClock final : public Clock {
public:
    std::int64_t hundredths() override { return now; }
    std::uint32_t tickMilliseconds() override { return tick; }
    void pause(std::int64_t h) override { now += h; }

    // Public, so a test can set the time or the tick directly.
    std::int64_t now = 100000;
    std::uint32_t tick = 12345;
};

// Returns the scripted values in turn (each taken modulo the range), then 0.
class ScriptedRandom final : public Random {
public:
    explicit ScriptedRandom(std::vector<std::uint32_t> values = {}) : values_(values.begin(), values.end()) {}
    // Only recorded; the scripted sequence does not depend on the seed.
    void seed(std::uint32_t value) override { seeded = value; }
    // A range of 0 returns 0 without using a scripted value; with values {7, 3}, below(5) gives 2,
    // then 3, then 0 from then on.
    std::uint32_t below(std::uint32_t range) override {
        if (range == 0) return 0;
        if (values_.empty()) return 0;
        const std::uint32_t v = values_.front();
        values_.pop_front();
        return v % range;
    }
    std::uint32_t seeded = 0;

private:
    std::deque<std::uint32_t> values_;
};

}  // namespace tarvolen::testing
