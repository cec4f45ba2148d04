// The strength limit for people through the real binary: the two UCI
// options and what setting them says, refusals that keep the value before,
// both searches keeping to the node budget of a low Elo whatever depth the
// GUI asks for, the configuration key, and the options in the xboard mode
// of the strong search.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

// The lines from the first that starts with 'prefix' on.
std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& prefix) {
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return std::vector<std::string>(at, lines.end());
}

// The number a line of the form 'pattern' (one group) holds; -1 without one.
long long NumberIn(const std::vector<std::string>& lines, const std::string& pattern) {
    const std::regex re(pattern);
    long long found = -1;
    for (const auto& line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, re)) found = std::stoll(m[1]);
    }
    return found;
}

// The nodes a turn may count past its budget.
constexpr long long Slack = 64;

const char* const SearchOptions[] = {"", "setoption name Search value Strong\n",
                                     "setoption name Search value Strong\nsetoption name Evaluation value Network\n"};

TEST(StrengthSession, TheOptionsAndWhatTheySay) {
    const SessionResult r = RunWith(
        "uci\nsetoption name UCI_Elo value 1200\nsetoption name UCI_Elo value 99999\nsetoption name UCI_Elo value abc\n"
        "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 2000\n"
        "setoption name UCI_LimitStrength value false\nuci\n");
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::string> lines = From(r.lines, "option name UCI_LimitStrength");
    const std::vector<std::string> expected{
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 1500 min 1000 max 2000",
        "uciok",
        "info string refused UCI_Elo value: 99999 (1000 to 2000)",
        "info string refused UCI_Elo value: abc (1000 to 2000)",
        // The Elo set before the refusals stands.
        "info string strength limited to 1200 Elo: 245 nodes a move, evaluation varied by up to 138 cp",
        "info string strength limited to 2000 Elo: 1800000 nodes a move, evaluation not varied",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
    // The second "uci" shows the values now.
    EXPECT_TRUE(Has(lines, "option name UCI_Elo type spin default 2000 min 1000 max 2000"));
    EXPECT_EQ(lines.back(), "uciok");
}

// At 1000 Elo a move gets 40 nodes, however deep the GUI asks it to look;
// at the full strength the same search counts far more.
TEST(StrengthSession, BothSearchesKeepToTheBudget) {
    for (const char* search : SearchOptions) {
        for (const char* go : {"go depth 30", "go wtime 60000 btime 60000", "go ponder depth 30\nponderhit"}) {
            const SessionResult r =
                RunWith(std::string("uci\n") + search +
                        "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1000\n"
                        "setoption name Ponder value true\nposition startpos moves e2e4\n" +
                        go + "\n");
            EXPECT_EQ(r.exitCode, 0);
            const long long nodes = NumberIn(r.lines, "info nodes ([0-9]+) .*");
            EXPECT_GE(nodes, 40) << search << go;
            EXPECT_LE(nodes, 40 + Slack) << search << go;
            EXPECT_EQ(r.lines.back().rfind("bestmove ", 0), 0u) << search << go;
        }
        const SessionResult full = RunWith(std::string("uci\n") + search + "position startpos moves e2e4\ngo depth 4\n");
        EXPECT_GT(NumberIn(full.lines, "info nodes ([0-9]+) .*"), 40 + Slack) << search;
    }
}

TEST(StrengthSession, TheConfigurationKeySetsTheLimit) {
    // The options show the file's setting.
    const SessionResult uci = RunWith("uci\n", "elo 1500\n");
    EXPECT_TRUE(Has(uci.lines, "Settings changed: Strength limited to 1500 Elo: 4827 nodes a move, evaluation varied by up "
                               "to 62 cp."));
    EXPECT_TRUE(Has(uci.lines, "option name UCI_LimitStrength type check default true"));
    EXPECT_TRUE(Has(uci.lines, "option name UCI_Elo type spin default 1500 min 1000 max 2000"));
    // The console and xboard keep to it.
    const SessionResult xboard = RunWith("xboard\npost\nsd 30\ngo\nquit\n", "elo 1000\n");
    EXPECT_TRUE(Has(xboard.lines, "Settings changed: Strength limited to 1000 Elo: 40 nodes a move, evaluation varied by "
                                  "up to 200 cp."));
    const long long nodes = NumberIn(xboard.lines, "Total nodes:([0-9]+) .*");
    EXPECT_GE(nodes, 40);
    EXPECT_LE(nodes, 40 + Slack);
    // 0 is full strength, a value outside the range is refused.
    const SessionResult zero = RunWith("uci\n", "elo 0\n");
    EXPECT_TRUE(Has(zero.lines, "option name UCI_LimitStrength type check default false"));
    const SessionResult low = RunWith("uci\n", "elo 500\n");
    EXPECT_TRUE(Has(low.lines, "Strength limit refused: elo 500 (1000 to 2000); full strength"));
    EXPECT_TRUE(Has(low.lines, "option name UCI_LimitStrength type check default false"));
    EXPECT_TRUE(Has(low.lines, "option name UCI_Elo type spin default 1500 min 1000 max 2000"));
}

// The strong search's xboard mode offers both options in its feature line
// and keeps to what the interface sets; analysis is at full strength.
TEST(StrengthSession, XboardSetsTheOptions) {
    const SessionResult r = RunWith("xboard\nprotover 2\noption UCI_Elo=1200\noption UCI_LimitStrength=1\n"
                                    "option UCI_Elo=99999\npost\nsd 30\ngo\nquit\n",
                                    "sea 1\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Has(r.lines, "feature option=\"UCI_LimitStrength -check 0\""));
    EXPECT_TRUE(Has(r.lines, "feature option=\"UCI_Elo -spin 1500 1000 2000\""));
    EXPECT_TRUE(Has(r.lines, "Error (bad argument): option UCI_Elo=99999"));
    const long long nodes = NumberIn(r.lines, "Total nodes:([0-9]+) .*");
    EXPECT_GE(nodes, 245);
    EXPECT_LE(nodes, 245 + Slack);
}

}  // namespace
}  // namespace tarvolen::testing
