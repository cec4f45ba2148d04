// The UCI front end driven line by line on stand-ins: a clock that moves a
// second each time the engine looks at it and small search slices, so that
// time limits fall in the middle of an iteration exactly and repeatably.
#include <gtest/gtest.h>

#include <algorithm>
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

// A MultiPV value out of its range, or no number, is refused in one line and
// the value set before stays; a good one is taken, whatever the case of the
// option's name.
TEST(UciFrontEnd, MultiPVRefusalsKeepTheValueBefore) {
    struct Case {
        const char* value;
        const char* reply;
    };
    const Case cases[] = {
        {"0", "info string refused MultiPV value: 0 (1 to 256)"},
        {"257", "info string refused MultiPV value: 257 (1 to 256)"},
        {"300", "info string refused MultiPV value: 300 (1 to 256)"},
        {"-2", "info string refused MultiPV value: -2 (1 to 256)"},
        {"abc", "info string refused MultiPV value: abc (1 to 256)"},
        {"3 lines", "info string refused MultiPV value: 3 lines (1 to 256)"},
    };
    UciBench b;
    b.line("setoption name MultiPV value 3");
    EXPECT_TRUE(b.console.output.empty());
    EXPECT_EQ(b.parts->settings.MultiPV, 3);
    for (const Case& c : cases) {
        b.console.output.clear();
        b.line(std::string("setoption name MultiPV value ") + c.value);
        EXPECT_EQ(b.console.output, std::vector<std::string>{c.reply}) << c.value;
        EXPECT_EQ(b.parts->settings.MultiPV, 3) << c.value;
    }
    b.line("setoption name multipv value 256");
    EXPECT_EQ(b.parts->settings.MultiPV, 256);
    b.line("setoption name MultiPV value 1");
    EXPECT_EQ(b.parts->settings.MultiPV, 1);
}

// The classic search keeps one line: a MultiPV above 1 is kept as set, and
// each "go" says once that it applies to the strong search; the lines carry
// no rank.  The strong search says nothing of it.
TEST(UciFrontEnd, ClassicSearchSaysItShowsOneLine) {
    const std::string notice = "info string MultiPV 3 applies to the strong search; the classic search shows one line";
    for (const char* search : {"Classic", "Strong"}) {
        UciBench b;
        b.line(std::string("setoption name Search value ") + search);
        b.line("setoption name MultiPV value 3");
        b.line("position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        b.line("go depth 4");
        b.line("go depth 3");
        const auto& out = b.console.output;
        const bool classic = std::string(search) == "Classic";
        EXPECT_EQ(std::count(out.begin(), out.end(), notice), classic ? 2 : 0) << search;
        int ranked = 0, infos = 0;
        for (const std::string& line : out) {
            if (line.rfind("info depth ", 0) != 0) continue;
            ++infos;
            if (line.find(" multipv ") != std::string::npos) ++ranked;
        }
        EXPECT_GT(infos, 0) << search;
        EXPECT_EQ(ranked, classic ? 0 : infos) << search;
        EXPECT_EQ(b.parts->settings.MultiPV, 3);
    }
}

// The nodes of the turn's closing "info nodes" line; -1 without one.
long long FinalNodes(const std::vector<std::string>& output) {
    for (auto it = output.rbegin(); it != output.rend(); ++it) {
        const std::vector<std::string> words = Words(*it);
        if (words.size() > 2 && words[0] == "info" && words[1] == "nodes") return std::stoll(words[2]);
    }
    return -1;
}

// With the strength limit on, "go infinite" analyses at full strength until
// "stop"; a ponder keeps to the budget, waits at it for "ponderhit", and
// then answers at once with the nodes it has.
TEST(UciFrontEnd, TheStrengthLimitSparesAnalysisAndBindsAPonder) {
    for (const char* search : {"Classic", "Strong"}) {
        UciBench b;
        b.line(std::string("setoption name Search value ") + search);
        b.line("setoption name UCI_Elo value 1000");
        b.line("setoption name UCI_LimitStrength value true");
        b.line("position startpos moves e2e4");
        b.console.output.clear();
        // Slices of a hundred node returns, or whole iterations.
        const bool classic = std::string(search) == "Classic";
        b.line("go infinite", classic ? 60 : 6);
        ASSERT_TRUE(b.uci->Searching()) << search;
        b.line("stop");
        EXPECT_GT(FinalNodes(b.console.output), 1000) << search;

        b.line("setoption name Ponder value true");
        b.console.output.clear();
        b.line("go ponder wtime 100000 btime 100000", classic ? 60 : 6);
        ASSERT_TRUE(b.uci->Searching()) << search;  // the budget spent, the answer waits
        EXPECT_EQ(FinalNodes(b.console.output), -1) << search;
        b.line("ponderhit", 0);
        EXPECT_FALSE(b.uci->Searching()) << search;
        EXPECT_GE(FinalNodes(b.console.output), 40) << search;
        EXPECT_LE(FinalNodes(b.console.output), 40 + 64) << search;
    }
}

}  // namespace
}  // namespace tarvolen::testing
