// The strong search through the real binary: its threads and its table as
// UCI and xboard set them, searches on two threads, and commands answered
// and the program ended cleanly while those threads think.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

int CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

const std::string TwoThreads =
    "uci\nsetoption name Search value Strong\nsetoption name Threads value 2\nsetoption name Hash value 32\n";

TEST(StrongSession, TwoThreadsSearchToADepthAndAnswerWhileThinking) {
    const SessionResult r = RunWith(TwoThreads +
                                "position fen r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1\n"
                                "go depth 9\nisready\nposition startpos moves e2e4\ngo infinite\nisready\nstop\n"
                                "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 6\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(CountStarting(r.lines, "bestmove "), 3);
    EXPECT_EQ(CountStarting(r.lines, "readyok"), 2);
    EXPECT_TRUE(Has(r.lines, "info depth 9 seldepth") || CountStarting(r.lines, "info depth 9 ") > 0);
    // The mate in one, found on two threads.
    EXPECT_EQ(r.lines.back(), "bestmove a1a8");
}

// With two threads and a table of 4 GB (256 MB under the sanitizers,
// which check every byte cleared).
#ifdef TARVOLEN_SANITIZED_BUILD
constexpr const char* LargeHash = "256";
#else
constexpr const char* LargeHash = "4096";
#endif

TEST(StrongSession, QuitAndTheEndOfInputDuringASearchEndTheProgram) {
    for (const char* end : {"quit\n", ""}) {
        const SessionResult r = RunWith(std::string("uci\nsetoption name Search value Strong\nsetoption name Threads value 2\n"
                                                    "setoption name Hash value ") +
                                        LargeHash + "\nposition startpos moves e2e4\ngo infinite\n" + end);
        EXPECT_EQ(r.exitCode, 0) << end;
        EXPECT_EQ(CountStarting(r.lines, "bestmove "), 1) << end;
        EXPECT_TRUE(r.errors.empty()) << r.errors;
    }
}

// After "ponderhit" the strong search keeps to the clock: the ponder's
// endless time control gives way to the clock's budget, counted from the
// hit (before, the search went on until the clock ran out).
TEST(StrongSession, APonderhitSearchKeepsToTheClock) {
    const SessionResult r = RunWith("uci\nsetoption name Search value Strong\nsetoption name Ponder value true\n"
                                    "position startpos moves e2e4 e7e5\ngo ponder wtime 2000 btime 2000\nponderhit\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(CountStarting(r.lines, "bestmove "), 1);
}

// A "quit" that arrives with a "go" ends the search before its first slice:
// the answer is still a legal move of the position searched, also after a
// book move in the turn before.
TEST(StrongSession, AQuitWithTheGoStillAnswersALegalMove) {
    const SessionResult r = RunWith("uci\nsetoption name Search value Strong\nposition startpos\ngo movetime 100\n"
                                    "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 8\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(CountStarting(r.lines, "bestmove "), 2);
    const std::string last = r.lines.back();
    static const std::vector<std::string> legal{"a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "a1b1",
                                                "a1c1", "a1d1", "a1e1", "a1f1", "g1f1", "g1h1", "g1f2", "g1g2",
                                                "g1h2"};
    ASSERT_EQ(last.rfind("bestmove ", 0), 0u) << last;
    EXPECT_NE(std::find(legal.begin(), legal.end(), last.substr(9, 4)), legal.end()) << last;
}

TEST(StrongSession, XboardSizesTheTableAndCountsTheCores) {
    const SessionResult r = RunWith("xboard\nprotover 2\nmemory 64\ncores 2\nmemory 0\nmemory 99999999999\ncores 0\n"
                                "cores many\nsd 6\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo\nquit\n",
                                "sea 1\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Has(r.lines, "feature memory=1"));
    EXPECT_TRUE(Has(r.lines, "feature smp=1"));
    EXPECT_TRUE(Has(r.lines, "Error (bad argument): memory 0"));
    EXPECT_TRUE(Has(r.lines, "Error (bad argument): memory 99999999999"));
    EXPECT_TRUE(Has(r.lines, "Error (bad argument): cores 0"));
    EXPECT_TRUE(Has(r.lines, "Error (bad argument): cores many"));
    EXPECT_EQ(CountStarting(r.lines, "Error"), 4);
    EXPECT_TRUE(Has(r.lines, "move a1a8"));
}

TEST(StrongSession, XboardBeyondTheMemoryKeepsTheTable) {
    const SessionResult r = RunWith("xboard\nmemory 30000000\nsd 4\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo\nquit\n",
                                "sea 1\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Has(r.lines, "Error (not enough memory): memory 30000000"));
    EXPECT_TRUE(Has(r.lines, "move a1a8"));
}

TEST(StrongSession, ConfigurationKeySetsTheThreads) {
    const SessionResult two = RunWith("xboard\nsd 5\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo\nquit\n",
                                      "sea 1\nthr 2\n");
    EXPECT_EQ(two.exitCode, 0);
    EXPECT_TRUE(Has(two.lines, "Settings changed: Strong search threads: 2"));
    EXPECT_TRUE(Has(two.lines, "move a1a8"));
    for (const char* bad : {"thr 0\n", "thr 5000\n", "thr x\n"}) {
        const SessionResult r = RunWith("quit\n", std::string("sea 1\n") + bad);
        EXPECT_EQ(r.exitCode, 0) << bad;
        EXPECT_EQ(CountStarting(r.lines, "Settings changed: Strong search threads"), 0) << bad;
    }
}

TEST(StrongSession, ClassicXboardKnowsNothingOfMemoryAndCores) {
    const SessionResult r = RunWith("xboard\nmemory 64\ncores 2\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(Has(r.lines, "feature memory=1"));
    EXPECT_FALSE(Has(r.lines, "feature smp=1"));
    EXPECT_EQ(CountStarting(r.lines, "Error"), 0);
}

}  // namespace
}  // namespace tarvolen::testing
