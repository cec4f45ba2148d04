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

// Writes TConfig.txt only when a configuration is given. Unlike a trimmed view, it returns every
// output line, start-up and shut-down included.
std::vector<std::string> Play(const std::string& input, const std::string& config = "") {
    TempDir dir;
    if (!config.empty()) dir.write("TConfig.txt", config);
    const SessionResult r = RunSession(dir.str(), input);
    EXPECT_EQ(r.exitCode, 0);
    return r.lines;
}

// Returns lines.size() when no line from index 'from' on starts with the prefix, so tests compare
// against size() to check for absence. Passing 'from' lets a search begin after an earlier hit.
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& prefix, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
}

bool IsDigits(const std::string& s) {
    // Accepts digits and '-' in any mix, so negative scores such as "-12" pass; an empty string
    // fails.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

std::string Trimmed(const std::string& s) {
    // Removes trailing blanks only. A string of blanks, or an empty one, becomes "".
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

TEST(PlaySession, ThinkingOutputAndMove) {
    const std::vector<std::string> out = Play("xboard\nsd 3\ngo\nhint\nquit\n");
    const std::size_t legal = IndexOf(out, "Legal moves: ");
    ASSERT_LT(legal, out.size());
    // The start position has 20 legal moves; the static score after it is not pinned.
    EXPECT_EQ(out[legal].rfind("Legal moves: 20   Static score: ", 0), 0u);
    EXPECT_EQ(out[legal + 1], "Ply Score  Time     Nodes      Best move and expected line");
    EXPECT_EQ(out[legal + 2], "------------------------------------------------------------");
    const std::size_t stats = IndexOf(out, "Total nodes:", legal);
    ASSERT_LT(stats, out.size());
    // The first row printed is the depth-2 iteration, as checked below, so at least one row must
    // sit between the header and the statistics.
    ASSERT_GT(stats, legal + 3);  // at least the line of the depth-2 iteration
    for (std::size_t i = legal + 3; i < stats; ++i) {
        const std::string& line = out[i];
        // The line must have a character at index 31, where the move text begins.
        ASSERT_GT(line.size(), 31u) << line;
        // Depth in columns 1..4, score 5..11, time 12..20, nodes 21..31, moves from 32.
        EXPECT_TRUE(IsDigits(Trimmed(line.substr(0, 4)))) << line;
        EXPECT_TRUE(IsDigits(Trimmed(line.substr(4, 7)))) << line;
        EXPECT_TRUE(IsDigits(Trimmed(line.substr(11, 9)))) << line;
        EXPECT_TRUE(IsDigits(Trimmed(line.substr(20, 11)))) << line;
        // The move text starts exactly at index 31, and the depth column ends in a blank, so depth
        // fills at most three characters.
        EXPECT_NE(line[31], ' ') << line;
        EXPECT_EQ(line[3], ' ') << line;
    }
    EXPECT_EQ(out[legal + 3].substr(0, 4), "2   ");
    // The move line comes right after the "Total nodes:" line.
    const std::string& move = out[stats + 1];
    const std::set<std::string> firstMoves{"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4",
                                           "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4",
                                           "b1a3", "b1c3", "g1f3", "g1h3"};
    ASSERT_EQ(move.rfind("move ", 0), 0u) << move;
    // substr(5) drops "move "; what is left must be one of the twenty moves of the start position.
    EXPECT_EQ(firstMoves.count(move.substr(5)), 1u) << move;
    const std::size_t hint = IndexOf(out, "Hint: ", stats);
    ASSERT_LT(hint, out.size());
    // Six characters of "Hint: " plus a four-character coordinate move makes 10.
    EXPECT_EQ(out[hint].size(), 10u) << out[hint];  // "Hint: " and a coordinate move
}

// The thinking output under xboard, line by line.  At a fixed depth the search
// is the same on every machine: only the time column (characters 12..20) and
// the nodes per second, which follow from it, are masked with '*'.
std::vector<std::string> MaskedThinking(const std::vector<std::string>& lines) {
    std::vector<std::string> masked;
    // Masking is switched on by the 60-dash separator and off again at the statistics line, so
    // only iteration rows lose their time column.
    bool thinking = false;
    for (std::string line : lines) {
        if (line.rfind("Total nodes:", 0) == 0) {
            thinking = false;
            const std::size_t at = line.find("n/sec:");
            if (at != std::string::npos) {
                std::size_t end = at + 6;
                while (end < line.size() && line[end] != ' ') ++end;
                // The speed figure, from just after "n/sec:" up to the next blank, becomes one
                // '*'. For example, "Total nodes:5872 n/sec:91234  (q-nodes..." becomes "Total
                // nodes:5872 n/sec:*  (q-nodes...".
                line = line.substr(0, at + 6) + "*" + line.substr(end);
            }
        } else if (thinking && line.size() >= 20) {
            // Indices 11 to 19 are the nine-character time column. In "2   0      *********65",
            // four characters of depth and seven of score put the time at 11, and the nodes start
            // at index 20 untouched.
            for (std::size_t i = 11; i < 20; ++i) line[i] = '*';
        } else if (line == std::string(60, '-')) {
            thinking = true;
        }
        // Every line is kept, masked or not, so the comparison also checks the lines around the
        // thinking.
        masked.push_back(line);
    }
    return masked;
}

TEST(PlaySession, ThinkingLinesAndStatisticsInFull) {
    struct Case {
        std::string input;
        std::vector<std::string> shown;  // from the first "Legal moves:" line to the shut-down
    };
    const std::vector<Case> cases{
        // From the start, playing White.
        {"xboard\nnew\nsd 5\ngo\nquit\n",
         {
             "Legal moves: 20   Static score: -1",
             "Ply Score  Time     Nodes      Best move and expected line",
             "------------------------------------------------------------",
             "2   0      *********65         d4 d5",
             "3   21     *********145        d4 d5 Bf4",
             "4   0      *********402        d4 d5 Bf4 Bf5",
             "5   17     *********2862       d4 d5 Bf4 Bf5 Nf3",
             "Total nodes:5872 n/sec:*  (q-nodes:33% max depth:12)",
             "move d2d4",
         }},
        // Answering two moves as Black.
        {"xboard\nnew\nsd 4\ne2e4\nd2d4\nquit\n",
         {
             "Legal moves: 20   Static score: -19",
             "Ply Score  Time     Nodes      Best move and expected line",
             "------------------------------------------------------------",
             "2   -12    *********174        Nf6 Nc3",
             "3   6      *********409        Nf6 e5 Ne4",
             "4   -15    *********871        Nf6 e5 Ne4 Bc4",
             "Total nodes:1795 n/sec:*  (q-nodes:31% max depth:11)",
             "move g8f6",
             "Found usermove : d4      ",
             "Legal moves: 22   Static score: -20",
             "Ply Score  Time     Nodes      Best move and expected line",
             "------------------------------------------------------------",
             "2   82     *********142        Nxe4 Bf4",
             "3   87     *********417        Nxe4 Nd2 Nf6",
             "4   75     *********1495       Nxe4 f3 Nf6 Bc4",
             "Total nodes:2577 n/sec:*  (q-nodes:25% max depth:10)",
             "move f6e4",
         }},
        {"xboard\nsetboard r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4\nsd 5\ngo\nquit\n",
         {
             "Legal moves: 33   Static score: -11",
             "Ply Score  Time     Nodes      Best move and expected line",
             "------------------------------------------------------------",
             "2   -40    *********531        Nc3 O-O",
             "3   0      *********956        Nc3 O-O O-O",
             "4   -7     *********3023       Nc3 O-O O-O d6",
             "5   0      *********11564      Nc3 O-O O-O d6 d3",
             "Total nodes:20670 n/sec:*  (q-nodes:50% max depth:12)",
             "move b1c3",
         }},
        // Black to move, with checks in the expected line.
        {"xboard\nsetboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1\nsd 4\ngo\nquit\n",
         {
             "Legal moves: 43   Static score: -20",
             "Ply Score  Time     Nodes      Best move and expected line",
             "------------------------------------------------------------",
             "2   252    *********653        bxc3 Bxa6",
             "3   321    *********2019       bxc3 Bxa6 cxd2+ Kxd2 Qb4+ c3",
             "4   321    *********4332       bxc3 Bxa6 cxd2+ Kxd2 Qb4+ c3",
             "Total nodes:4988 n/sec:*  (q-nodes:52% max depth:13)",
             "move b4c3",
         }},
        // Mate scores and the mate mark.
        {"xboard\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\nsd 4\ngo\nquit\n",
         {
             "Legal moves: 17   Static score: 243",
             "Ply Score  Time     Nodes      Best move and expected line",
             "------------------------------------------------------------",
             "2   31998  *********30         Ra8+ <M1>",
             "3   31998  *********31         Ra8+ <M1>",
             "4   31998  *********351        Ra8+ <M1>",
             "Total nodes:670 n/sec:*  (q-nodes:0% max depth:4)",
             "move a1a8",
             "1-0 {Tarvolen claims: White gave checkmate}",
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const SessionResult r = RunSession(dir.str(), c.input);
        EXPECT_EQ(r.exitCode, 0);
        const std::size_t legal = IndexOf(r.lines, "Legal moves: ");
        // If "Legal moves: " is missing, legal equals the size and this fails. Otherwise the slice
        // from legal to the last two lines cannot run backwards.
        ASSERT_LE(legal + 2, r.lines.size()) << c.input;
        // Every session ends with these two shut-down lines; they are cut off before the
        // comparison.
        EXPECT_EQ(std::vector<std::string>(r.lines.end() - 2, r.lines.end()),
                  (std::vector<std::string>{"Freeing hashtable memory..", "Done."}));
        const std::vector<std::string> shown(r.lines.begin() + static_cast<long>(legal), r.lines.end() - 2);
        EXPECT_EQ(MaskedThinking(shown), c.shown) << c.input;
    }
}

TEST(PlaySession, MateFoundAndClaimed) {
    // Each entry is a FEN, the expected move line and the claim that follows it, one for each
    // colour.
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
    // Black has a lone king against White's full army; "rsn 5" in the configuration lets the
    // engine resign instead of searching on.
    const std::vector<std::string> out =
        Play("xboard\nsetboard 4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR b KQ - 0 1\nst 2\ngo\nquit\n", "rsn 5\n");
    EXPECT_LT(IndexOf(out, "1-0 {Tarvolen claims: Black resigns}"), out.size());
    // No "move " line at all: the resignation takes the place of a move.
    EXPECT_EQ(IndexOf(out, "move "), out.size());
}

TEST(PlaySession, KibitzLines) {
    // With "kib 1", one kibitz line with depth, nodes and speed follows the move, and there is no
    // pv line. With "kib 2", the pv line follows as well.
    const std::vector<std::string> one = Play("xboard\nsd 3\ngo\nquit\n", "kib 1\n");
    const std::size_t m1 = IndexOf(one, "move ");
    ASSERT_LT(m1 + 1, one.size());
    // "ply:3" matches the depth limit set by "sd 3".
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
    // Fool's mate has already been played in force mode, so "go" yields neither thinking output
    // nor a move.
    const std::vector<std::string> out = Play("xboard\nforce\nf2f3\ne7e5\ng2g4\nd8h4\ngo\nquit\n");
    EXPECT_EQ(IndexOf(out, "move "), out.size());
    EXPECT_EQ(IndexOf(out, "Legal moves: "), out.size());
}

TEST(PlaySession, PingWaitsForTheMoveOfARunningSearch) {
    // The opponent moves and the game ends at once, before the engine has
    // answered: its move for the old game comes first, then the pong that
    // tells the interface every later move belongs to the new game.
    const std::vector<std::string> out = Play(
        "xboard\nsd 3\ne2e4\nresult 0-1 {White resigns}\nforce\nnew\nping 7\nsd 2\ngo\nping 8\nquit\n");
    const std::size_t stale = IndexOf(out, "move ");
    const std::size_t pong7 = IndexOf(out, "pong 7");
    // The fresh move is searched for after the stale one, so the two can never be the same line.
    const std::size_t fresh = IndexOf(out, "move ", stale + 1);
    const std::size_t pong8 = IndexOf(out, "pong 8");
    // Only pong 8 is asserted present. If any other line were missing, its index would be the size
    // and the ordering checks below would fail.
    ASSERT_LT(pong8, out.size());
    EXPECT_LT(stale, pong7);
    EXPECT_LT(pong7, fresh);
    EXPECT_LT(fresh, pong8);
    // The answer to e2e4 is Black's; after "new" and "go" the engine opens the game as White.
    EXPECT_TRUE(out[stale][6] == '7' || out[stale][6] == '8') << out[stale];
    EXPECT_TRUE(out[fresh][6] == '1' || out[fresh][6] == '2') << out[fresh];
}

TEST(PlaySession, ConsoleGameAgainstTheEngine) {
    // Without "xboard" the session stays at the console, which prints boards.
    const std::vector<std::string> out = Play("sd 2\ne2e4\nquit\n");
    const std::size_t found = IndexOf(out, "Found usermove : e4");
    const std::size_t move = IndexOf(out, "move ", found);
    ASSERT_LT(move, out.size());
    // The board follows the engine's move at the console.
    ASSERT_LT(move + 2, out.size());
    EXPECT_EQ(out[move + 1], "");
    // A board row is 18 characters: eight pieces with blanks between them make 15, then two blanks
    // and the rank digit, as in "r n b q k b n r  8".
    EXPECT_EQ(out[move + 2].size(), 18u);
}

}  // namespace
}  // namespace tarvolen::testing
