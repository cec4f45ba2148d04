// Stand-ins for the console, the clock and the random generator, shared by the
// unit tests, the fuzz targets and the benchmarks: an engine built on them
// depends on nothing but its input, so every run can be repeated exactly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Clock.h"
#include "runtime/Console.h"
#include "runtime/Random.h"
#include "runtime/Text.h"

namespace tarvolen::testing {

// Reads the lines it was given, one at a time, then reports the end of input.
// What the engine writes is kept in 'output' and 'errors' unless 'record' is
// off (a long run would keep every line); 'echo' copies it to standard error.
class ScriptedConsole : public Console {
public:
    explicit ScriptedConsole(std::vector<std::string> lines = {}) : input_(lines.begin(), lines.end()) {}
    void feed(const std::string& line) { input_.push_back(line); }

    ReadStatus readLine(ShortText& line) override {
        line.clear();
        if (input_.empty()) return ReadStatus::EndOfInput;
        line.assign(input_.front());
        input_.pop_front();
        return ReadStatus::Line;
    }
    ReadStatus readLongLine(std::string& line) override {
        line.clear();
        if (input_.empty()) return ReadStatus::EndOfInput;
        line = input_.front();
        input_.pop_front();
        return ReadStatus::Line;
    }
    // A scripted line, or the end of the script, is always there.
    bool lineWaiting() override { return true; }
    void writeLine(std::string_view text) override { note(text, output); }
    void writeError(std::string_view text) override { note(text, errors); }

    std::vector<std::string> output;
    std::vector<std::string> errors;
    bool record = true;
    bool echo = false;

private:
    void note(std::string_view text, std::vector<std::string>& kept) {
        if (record) kept.emplace_back(text);
        if (echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }

    std::deque<std::string> input_;
};

// Time that moves only when told to.  A wait lets at least a hundredth pass,
// so that a loop waiting for the clock always ends.
class ManualClock final : public Clock {
public:
    std::int64_t hundredths() override { return now; }
    std::uint32_t tickMilliseconds() override { return tick; }
    void pause(std::int64_t h) override { now += h > 0 ? h : 1; }

    std::int64_t now = 100000;
    std::uint32_t tick = 12345;
};

// Returns the scripted values in turn (each taken modulo the range), then 0.
class ScriptedRandom final : public Random {
public:
    explicit ScriptedRandom(std::vector<std::uint32_t> values = {}) : values_(values.begin(), values.end()) {}
    void seed(std::uint32_t value) override { seeded = value; }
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

// A generator whose draws vary but start from 'state' alone: the start-up
// seed is ignored, so a run repeats once 'state' is set back.
class FixedRandom final : public Random {
public:
    void seed(std::uint32_t) override {}
    std::uint32_t below(std::uint32_t range) override {
        state = state * 1103515245u + 12345u;
        return range == 0 ? 0 : (state >> 8) % range;
    }
    std::uint32_t state = 1;
};

}  // namespace tarvolen::testing
