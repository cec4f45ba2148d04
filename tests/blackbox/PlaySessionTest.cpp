// The engine thinking and playing, seen through the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

std::vector<std::string> Play(const std::string& input, const std::string& config = "") {
    TempDir dir;
    if (!config.empty()) dir.write("TConfig.txt", config);
    const SessionResult r = RunSession(dir.str(), input);
    EXPECT_EQ(r.exitCode, 0);
    return r.lines;
}

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& prefix, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
}

bool IsDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

std::string Trimmed(const std::string& s) {
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

TEST(PlaySession, ThinkingOutputAndMove) {
    const std::vector<std::string> out = Play("xboard\nsd 3\ngo\nhint\nquit\n");
    const std::size_t legal = IndexOf(out, "Legal moves: ");
    ASSERT_LT(legal, out.size());
    EXPECT_EQ(out[legal].rfind("Legal moves: 20   Static score: ", 0), 0u);
    EXPECT_EQ(out[legal + 1], "Ply Score  Time     Nodes      Best move and expected line");
    EXPECT_EQ(out[legal + 2], "------------------------------------------------------------");
    const std::size_t stats = IndexOf(out, "Total nodes:", legal);
    ASSERT_LT(stats, out.size());
    ASSERT_GT(stats, legal + 3);  // at least the line of the depth-2 iteration
    for (std::size_t i = legal + 3; i < stats; ++i) {
        const std::string& line = out[i];
        ASSERT_GT(line.size(), 31u) << line;
        // Depth in columns 1..4, score 5..11, time 12..20, nodes 21..31, moves from 32.
        EXPECT_TRUE(IsDigits(Trimmed(line.substr(0, 4)))) << line;
        EXPECT_TRUE(IsDigits(Trimmed(line.substr(4, 7)))) << line;
        EXPECT_TRUE(IsDigits(Trimmed(line.substr(11, 9)))) << line;
        EXPECT_TRUE(IsDigits(Trimmed(line.substr(20, 11)))) << line;
        EXPECT_NE(line[31], ' ') << line;
        EXPECT_EQ(line[3], ' ') << line;
    }
    EXPECT_EQ(out[legal + 3].substr(0, 4), "2   ");
    const std::string& move = out[stats + 1];
    const std::set<std::string> firstMoves{"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4",
                                           "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4",
                                           "b1a3", "b1c3", "g1f3", "g1h3"};
    ASSERT_EQ(move.rfind("move ", 0), 0u) << move;
    EXPECT_EQ(firstMoves.count(move.substr(5)), 1u) << move;
    const std::size_t hint = IndexOf(out, "Hint: ", stats);
    ASSERT_LT(hint, out.size());
    EXPECT_EQ(out[hint].size(), 10u) << out[hint];  // "Hint: " and a coordinate move
}

TEST(PlaySession, MateFoundAndClaimed) {
    for (const auto& [fen, move, claim] :
         std::vector<std::array<std::string, 3>>{{"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "move a1a8",
                                                  "1-0 {Tarvolen claims: White gave checkmate}"},
                                                 {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "move a8a1",
                                                  "0-1 {Tarvolen claims: Black gave checkmate}"}}) {
        const std::vector<std::string> out = Play("xboard\nsetboard " + fen + "\nsd 3\ngo\nquit\n");
        const std::size_t m = IndexOf(out, "move ");
        ASSERT_LT(m + 1, out.size()) << fen;
        EXPECT_EQ(out[m], move);
        EXPECT_EQ(out[m + 1], claim);
        // The mate mark of the thinking lines: mate in one.
        EXPECT_NE(out[m - 2].find("<M1>"), std::string::npos) << out[m - 2];
    }
}

TEST(PlaySession, ResignsWhenFarBehind) {
    const std::vector<std::string> out =
        Play("xboard\nsetboard 4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR b KQ - 0 1\nst 2\ngo\nquit\n", "rsn 5\n");
    EXPECT_LT(IndexOf(out, "1-0 {Tarvolen claims: Black resigns}"), out.size());
    EXPECT_EQ(IndexOf(out, "move "), out.size());
}

TEST(PlaySession, KibitzLines) {
    const std::vector<std::string> one = Play("xboard\nsd 3\ngo\nquit\n", "kib 1\n");
    const std::size_t m1 = IndexOf(one, "move ");
    ASSERT_LT(m1 + 1, one.size());
    EXPECT_EQ(one[m1 + 1].rfind("tellics kibitz ply:3(mx:", 0), 0u) << one[m1 + 1];
    EXPECT_NE(one[m1 + 1].find(" nodes:"), std::string::npos);
    EXPECT_NE(one[m1 + 1].find("% nps:"), std::string::npos);
    EXPECT_EQ(IndexOf(one, "tellics kibitz pv: "), one.size());

    const std::vector<std::string> two = Play("xboard\nsd 3\ngo\nquit\n", "kib 2\n");
    const std::size_t m2 = IndexOf(two, "move ");
    ASSERT_LT(m2 + 2, two.size());
    EXPECT_EQ(two[m2 + 1].rfind("tellics kibitz ply:3(mx:", 0), 0u);
    EXPECT_EQ(two[m2 + 2].rfind("tellics kibitz pv: ", 0), 0u) << two[m2 + 2];
}

TEST(PlaySession, NoLegalMoveAfterTheGameEndedMeansNoMove) {
    const std::vector<std::string> out = Play("xboard\nforce\nf2f3\ne7e5\ng2g4\nd8h4\ngo\nquit\n");
    EXPECT_EQ(IndexOf(out, "move "), out.size());
    EXPECT_EQ(IndexOf(out, "Legal moves: "), out.size());
}

TEST(PlaySession, ConsoleGameAgainstTheEngine) {
    const std::vector<std::string> out = Play("sd 2\ne2e4\nquit\n");
    const std::size_t found = IndexOf(out, "Found usermove : e4");
    const std::size_t move = IndexOf(out, "move ", found);
    ASSERT_LT(move, out.size());
    // The board follows the engine's move at the console.
    ASSERT_LT(move + 2, out.size());
    EXPECT_EQ(out[move + 1], "");
    EXPECT_EQ(out[move + 2].size(), 18u);
}

}  // namespace
}  // namespace tarvolen::testing
