// The xboard mode of the strong search through the real binary: the feature
// line with analysis and the settings, analysis of a position with moves,
// takebacks and status lines, "?" moving at once, and the refusals.  With
// the default configuration the feature line stays as it always was.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

int CountMatching(const std::vector<std::string>& lines, const std::string& pattern) {
    const std::regex re(pattern);
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, re); }));
}

std::vector<std::string> Features(const std::vector<std::string>& lines) {
    std::vector<std::string> features;
    for (const auto& line : lines)
        if (line.rfind("feature ", 0) == 0) features.push_back(line);
    return features;
}

// A rook mates on the back rank: Ra8.
const std::string BackRankMate = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";

TEST(XboardStrongSession, TheFeatureLineOffersAnalysisAndTheSettings) {
    const SessionResult classic = RunWith("xboard\nprotover 2\nquit\n");
    EXPECT_EQ(Features(classic.lines),
              (std::vector<std::string>{"feature setboard=1", "feature analyze=0", "feature time=1",
                                        "feature myname=\"Tarvolen 2.0\"", "feature ping=1", "feature done=1"}));
    const SessionResult strong = RunWith("xboard\nprotover 2\nquit\n", "sea 1\n");
    EXPECT_EQ(Features(strong.lines),
              (std::vector<std::string>{
                  "feature setboard=1", "feature analyze=1", "feature time=1", "feature myname=\"Tarvolen 2.0\"",
                  "feature ping=1", "feature memory=1", "feature smp=1",
                  "feature option=\"Hash -spin 8 1 33554432\"", "feature option=\"Threads -spin 1 1 1024\"",
                  "feature option=\"Clear Hash -button\"", "feature option=\"OwnBook -check 1\"",
                  "feature option=\"Style -combo *Normal /// Speculative /// Very speculative\"",
                  "feature option=\"Vary Moves -check 0\"",
                  "feature option=\"Evaluation -combo Classic /// *Network\"",
                  "feature option=\"EvalFile -string built-in\"", "feature option=\"MultiPV -spin 1 1 256\"",
                  "feature option=\"UCI_LimitStrength -check 0\"", "feature option=\"UCI_Elo -spin 1500 1000 2000\"",
                  "feature done=1"}));
}

TEST(XboardStrongSession, AnalysisFollowsTheMovesAndNeverPlays) {
    const SessionResult r = RunWith("xboard\nprotover 2\nforce\nsetboard " + BackRankMate +
                                        "\nanalyze\n.\ne2e5\n.\nusermove a1a8\n.\nundo\n.\nexit\nquit\n",
                                    "sea 1\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.errors.empty()) << r.errors;
    // Thinking lines on the position: the mate is found.
    EXPECT_GE(CountMatching(r.lines, R"(\s*[0-9]+\s+[0-9]+\s+[0-9]+\s+[0-9]+\s+Ra8\+.*)"), 1);
    // A status line for every ".".
    EXPECT_EQ(CountMatching(r.lines, R"(stat01: [0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+)"), 4);
    // The refused move changes nothing; the mate is made on the analysed
    // position and taken back.
    EXPECT_TRUE(Has(r.lines, "Illegal move: e2e5"));
    EXPECT_EQ(CountMatching(r.lines, R"(Found usermove : Ra8\+\s*)"), 1);
    EXPECT_TRUE(Has(r.lines, "stat01: 0 0 0 0 0"));  // mate on the board
    EXPECT_EQ(CountMatching(r.lines, "move .*"), 0);
    EXPECT_EQ(CountMatching(r.lines, "Error.*"), 0);
}

TEST(XboardStrongSession, TheEndOfInputOrQuitEndsAnAnalysis) {
    for (const char* end : {"quit\n", ""}) {
        const SessionResult r = RunWith(std::string("xboard\nprotover 2\ncores 2\nanalyze\n") + end, "sea 1\n");
        EXPECT_EQ(r.exitCode, 0) << end;
        EXPECT_TRUE(r.errors.empty()) << r.errors;
    }
}

// "?" ends the turn at once: with ten minutes a move the engine would
// otherwise not answer before the session's end.
TEST(XboardStrongSession, AQuestionMarkMovesAtOnce) {
    const SessionResult r = RunWith("xboard\nprotover 2\nst 600\nsetboard "
                                    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1\ngo\n?\nquit\n",
                                    "sea 1\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(CountMatching(r.lines, "move [a-h][1-8][a-h][1-8][qrbn]?"), 1);
}

// "hard": after its move the engine ponders on the reply it expects.  The
// reply that comes is the expected one or another; of two runs with two
// different replies at least one is not expected.  Either way the engine
// answers it with a move of its own.
TEST(XboardStrongSession, APonderEndsWithTheOpponentsMove) {
    for (const char* reply : {"a7a6", "h7h6"}) {
        const SessionResult r = RunWith(std::string("xboard\nprotover 2\nhard\nnew\nforce\n"
                                                    "setboard 7k/p6p/8/8/8/8/P7/7K w - - 0 1\nst 1\ngo\n"
                                                    "time 1000\notim 1000\n") +
                                            reply + "\nping 7\n",
                                        "sea 1\n");
        EXPECT_EQ(r.exitCode, 0) << reply;
        EXPECT_EQ(CountMatching(r.lines, "move [a-h][1-8][a-h][1-8]"), 2) << reply;
        EXPECT_EQ(CountMatching(r.lines, std::string("Found usermove : ") + reply[2] + reply[3] + R"(\s*)"), 1) << reply;
        EXPECT_EQ(CountMatching(r.lines, "(Illegal|Error).*"), 0) << reply;
        // The ping after the reply is answered after the engine's answer.
        const auto pong = std::find(r.lines.begin(), r.lines.end(), "pong 7");
        ASSERT_NE(pong, r.lines.end()) << reply;
        EXPECT_EQ(CountMatching(std::vector<std::string>(r.lines.begin(), pong), "move [a-h][1-8][a-h][1-8]"), 2)
            << reply;
    }
}

TEST(XboardStrongSession, RefusalsNameTheCommand) {
    const SessionResult classic = RunWith("xboard\nprotover 2\nanalyze\nquit\n");
    EXPECT_TRUE(Has(classic.lines, "Error (analysis needs the strong search, sea 1): analyze"));
    const SessionResult r = RunWith("xboard\nprotover 2\n.\nfrobnicate now\noption Threads=0\noption Colour=red\n"
                                    "option Style=Wild\noption Threads=2\noption OwnBook=0\noption Clear Hash\nquit\n",
                                    "sea 1\n");
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<std::string> expected{
        "Error (not analysing): .", "Error (unknown command): frobnicate now",
        "Error (bad argument): option Threads=0", "Error (unknown option): option Colour=red",
        "Error (bad argument): option Style=Wild"};
    std::vector<std::string> errors;
    for (const auto& line : r.lines)
        if (line.rfind("Error", 0) == 0) errors.push_back(line);
    EXPECT_EQ(errors, expected);
}

}  // namespace
}  // namespace tarvolen::testing
