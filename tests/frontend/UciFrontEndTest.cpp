// The UCI front end driven line by line on stand-ins: a clock that moves a
// second each time the engine looks at it and small search slices, so that
// time limits fall in the middle of an iteration exactly and repeatably.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/EngineAssembly.h"
#include "frontend/UciFrontEnd.h"
#include "support/TempDir.h"
#include "testsupport/StandIns.h"

namespace tarvolen::testing {
namespace {

class SteppingClock final : public Clock {
public:
    std::int64_t hundredths() override { return now += 100; }
    std::uint32_t tickMilliseconds() override { return static_cast<std::uint32_t>(now * 10); }
    void pause(std::int64_t h) override { now += h > 0 ? h : 1; }
    std::int64_t now = 100000;
};

struct UciBench {
    TempDir dir;
    ScriptedConsole console;
    SteppingClock clock;
    FixedRandom random;
    std::unique_ptr<EngineAssembly> parts;
    std::unique_ptr<UciFrontEnd> uci;

    UciBench() {
        dir.write("TConfig.txt", "ht 4\n");
        parts = std::make_unique<EngineAssembly>(console, clock, random, TextFiles(dir.str()));
        EXPECT_TRUE(parts->engine.StartUp());
        parts->settings.SpeedLimit = 99;  // short slices: node returns per slice
        uci = std::make_unique<UciFrontEnd>(console, parts->core);
        console.output.clear();
    }

    // One line; with 'slices' the search then runs that many slices (or to
    // its end when 'slices' is negative) before the next line arrives.
    void line(const std::string& text, int slices = -1) {
        uci->Handle(text);
        for (int n = 0; uci->Searching() && n != slices && n < 100000; ++n) uci->SearchStep();
    }
};

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Found by the UCI fuzz target.  While pondering (no time limit), the third
// iteration shows the line e3e4 f7e6 c7c8q; after "ponderhit" the time limit
// applies, in the fourth iteration the promotion c7c8q fails high and
// becomes the best move (a shallow iteration shows no line for that), and
// the time runs out.  The ponder move of the line shown (f7e6) is no reply
// to the promotion (the new queen on c8 guards e6).
// A ponder move is only given when it follows the bestmove in the line shown.
TEST(UciFrontEnd, PonderMoveAlwaysFollowsTheBestMove) {
    UciBench b;
    b.line("position fen 8/2P2k2/8/8/8/4K3/8/8 w - - 0 1");
    b.line("go depth 2");
    b.line("go depth 2");
    b.line("go ponder wtime 10000", 1);
    b.line("ponderhit");
    ASSERT_FALSE(b.uci->Searching());

    // Every bestmove against the last pv shown before it.
    std::vector<std::string> lastPv;
    int bestMoves = 0;
    for (const std::string& out : b.console.output) {
        const std::vector<std::string> words = Words(out);
        if (words.size() > 2 && words[0] == "info" && words[1] == "depth") {
            lastPv.clear();
            for (std::size_t i = 0; i < words.size(); ++i)
                if (words[i] == "pv") lastPv.assign(words.begin() + static_cast<long>(i) + 1, words.end());
        } else if (!words.empty() && words[0] == "bestmove") {
            ++bestMoves;
            ASSERT_GE(words.size(), 2u) << out;
            if (words.size() == 4) {
                ASSERT_GE(lastPv.size(), 2u) << out;
                EXPECT_EQ(words[1], lastPv[0]) << out;
                EXPECT_EQ(words[3], lastPv[1]) << out;
            }
        }
    }
    EXPECT_EQ(bestMoves, 3);
    // The case itself: the promotion, without the stale reply.
    EXPECT_EQ(b.console.output.back(), "bestmove c7c8q");
}

}  // namespace
}  // namespace tarvolen::testing
