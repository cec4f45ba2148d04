// The strong search's learned evaluation through the real binary: the UCI
// options Evaluation and EvalFile and the configuration keys nnu and nnf.
// A file that is missing, cut short or foreign is refused with one line and
// the engine goes on playing; a valid one is taken; with the network the
// strong search plays legal moves, on one thread and on two.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eval/network/NetworkFile.h"
#include "position/Game.h"
#include "position/Orientation.h"
#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

// Keeps, in their order, the lines that begin with the prefix: rfind(prefix, 0) can only match at
// position 0, so this is a prefix test, not a search. If no line matches, the result is empty.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) found.push_back(l);
    return found;
}

// Whether "bestmove MOVE ..." names a legal move of the position.
bool LegalBestMove(const std::string& fen, const std::string& bestmoveLine) {
    // The move starts after the nine characters of "bestmove " and ends at the next blank. For
    // example, "bestmove e7e5 ponder g1f3" gives substr(9, 13 - 9), which is "e7e5". When there is
    // no blank, find returns npos and substr takes the rest of the line.
    const std::string move = bestmoveLine.substr(9, bestmoveLine.find(' ', 9) - 9);
    Game game;
    game.NewGame();
    // A FEN the game refuses, or text that is not a coordinate move, counts as not legal rather
    // than failing the test outright.
    if (!game.SetUpPosition(fen) || !IsCoordinateMoveText(move)) return false;
    const MovePair m = ParseCoordinateMove(game.position(), move);
    // The side to move picks which template of FindLegalMove is called; a result of zero or more
    // counts as a legal move.
    return game.position().topToMove() ? game.FindLegalMove<Side::Top>(m.from, m.to, 1) >= 0
                                       : game.FindLegalMove<Side::Bottom>(m.from, m.to, 1) >= 0;
}

// This is the position the sessions reach through "position startpos moves e2e4", so their last
// bestmove is checked against it.
const std::string AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
// Sent together, these two options choose the strong search and give it the network evaluation.
const std::string StrongNetwork = "setoption name Search value Strong\nsetoption name Evaluation value Network\n";

TEST(NetworkSession, AMissingFileIsRefusedAndTheNetworkPlaysLegalMoves) {
    TempDir dir;
    // EvalFile is set before the Evaluation option, so the refusal comes first, and the search
    // still runs on the network that was already there.
    const SessionResult r = RunSession(dir.str(), "uci\nsetoption name EvalFile value /nonexistent\n" + StrongNetwork +
                                                      "position startpos moves e2e4\ngo depth 6\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Has(r.lines, "info string refused EvalFile /nonexistent: cannot open /nonexistent; the network stays"));
    const auto best = Starting(r.lines, "bestmove ");
    // There is exactly one "go", so there must be exactly one bestmove.
    ASSERT_EQ(best.size(), 1u);
    EXPECT_TRUE(LegalBestMove(AfterE4, best[0])) << best[0];
    EXPECT_TRUE(r.errors.empty()) << r.errors;
}

TEST(NetworkSession, TheEvaluationChangesTheSearch) {
    // Each evaluation gets its own session in its own folder. The lambda returns the last "info
    // nodes " line cut before " nps", which keeps the node total and drops the speed, since the
    // speed changes from run to run. It returns an empty string if no such line appears.
    auto nodes = [](const std::string& evaluation) {
        TempDir dir;
        const SessionResult r =
            RunSession(dir.str(), "uci\nsetoption name Search value Strong\nsetoption name Evaluation value " +
                                      evaluation + "\nposition startpos moves e2e4\ngo depth 6\n");
        const auto totals = Starting(r.lines, "info nodes ");
        return totals.empty() ? std::string() : totals.back().substr(0, totals.back().find(" nps"));
    };
    const std::string classic = nodes("Classic"), network = nodes("Network");
    EXPECT_FALSE(classic.empty());
    EXPECT_FALSE(network.empty());
    // Position and depth are the same in both sessions, so different node totals show that the
    // chosen evaluation reached the search.
    EXPECT_NE(classic, network);
}

TEST(NetworkSession, AValidFileIsTakenAndBadOnesAreRefused) {
    TempDir dir;
    nnue::Network n = nnue::MakeRandomNetwork(5, true);
    // The loaded message below quotes only the first line of this two-line description.
    n.setDescription("seed 5 for the session test\nsecond line");
    const std::vector<std::uint8_t> bytes = nnue::WriteNetwork(n);
    dir.write("good.tvnn", std::string(bytes.begin(), bytes.end()));
    // The last 100 bytes are cut off, which gives the "truncated" refusal.
    dir.write("short.tvnn", std::string(bytes.begin(), bytes.end() - 100));
    // Plain text without the file's magic, so it is refused as a foreign file.
    dir.write("book.tvnn", "1. e4 e5 2. Nf3\n");
    // The good file is loaded first, so the two refusals that follow leave it in place for the
    // first search. Setting EvalFile to built-in adds no "info string" line, because exactly three
    // are expected.
    const SessionResult r = RunSession(
        dir.str(), "uci\n" + StrongNetwork +
                       "setoption name EvalFile value good.tvnn\n"
                       "setoption name EvalFile value short.tvnn\n"
                       "setoption name EvalFile value book.tvnn\n"
                       "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 4\n"
                       "setoption name EvalFile value built-in\n"
                       "position startpos moves e2e4\ngo depth 5\n");
    EXPECT_EQ(r.exitCode, 0);
    const auto said = Starting(r.lines, "info string ");
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], "info string EvalFile good.tvnn loaded: seed 5 for the session test");
    // Only the start of the message is checked; the detail after "truncated: " is not pinned.
    EXPECT_EQ(said[1].rfind("info string refused EvalFile short.tvnn: truncated: ", 0), 0u) << said[1];
    EXPECT_EQ(said[2],
              "info string refused EvalFile book.tvnn: not a network file (wrong magic: a .tvnn file starts with "
              "TVLNNET1); the network stays");
    const auto best = Starting(r.lines, "bestmove ");
    ASSERT_EQ(best.size(), 2u);
    // The first thirteen characters are "bestmove " plus the four-character move, here the
    // back-rank mate a1a8.
    EXPECT_EQ(best[0].substr(0, 13), "bestmove a1a8");
    EXPECT_TRUE(LegalBestMove(AfterE4, best[1])) << best[1];
}

TEST(NetworkSession, TwoThreadsEvaluateWithTheNetwork) {
    TempDir dir;
    const SessionResult r = RunSession(dir.str(), "uci\n" + StrongNetwork +
                                                      "setoption name Threads value 2\n"
                                                      "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo depth 7\n"
                                                      "position startpos moves e2e4\ngo depth 8\n");
    EXPECT_EQ(r.exitCode, 0);
    const auto best = Starting(r.lines, "bestmove ");
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].substr(0, 13), "bestmove a1a8");
    EXPECT_TRUE(LegalBestMove(AfterE4, best[1])) << best[1];
}

TEST(NetworkSession, ConfigurationKeysChooseTheNetworkAndItsFile) {
    TempDir dir;
    // The configuration turns on the strong search and the network, and names a file that does not
    // exist. The refusal is printed and the engine still finds the mate.
    dir.write("TConfig.txt", "sea 1\nnnu 1\nnnf nothere.tvnn\n");
    const SessionResult r =
        RunSession(dir.str(), "xboard\nprotover 2\nsd 5\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Has(r.lines, "Settings changed: Strong search evaluates with the network."));
    EXPECT_TRUE(Has(r.lines, "Network file refused: nothere.tvnn: cannot open nothere.tvnn (the network stays as it was)"));
    EXPECT_TRUE(Has(r.lines, "move a1a8"));

    const std::vector<std::uint8_t> bytes = nnue::WriteNetwork(nnue::MakeRandomNetwork(2, true));
    dir.write("mine.tvnn", std::string(bytes.begin(), bytes.end()));
    // The blanks after the file name do not appear in the message below, so the value is used
    // without them.
    dir.write("TConfig.txt", "sea 1\nnnu 1\nnnf mine.tvnn  \n");
    const SessionResult taken = RunSession(dir.str(), "xboard\nsd 4\nsetboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1\ngo\n");
    EXPECT_TRUE(Has(taken.lines, "Settings changed: Strong search network: mine.tvnn"));
    EXPECT_TRUE(Has(taken.lines, "move a1a8"));
    // Under UCI the configured file is EvalFile's default.
    const SessionResult uci = RunSession(dir.str(), "uci\n");
    EXPECT_TRUE(Has(uci.lines, "option name EvalFile type string default mine.tvnn"));
}

// The network is the strong search's default evaluation; "nnu 0" chooses the
// classic one without a word (like the other keys' 0), "nnu 1" says so.
TEST(NetworkSession, TheNetworkIsTheDefaultAndNnuChooses) {
    struct Case {
        const char* config;
        const char* optionLine;
        bool saysNetwork;
    };
    const Case cases[] = {
        {"", "option name Evaluation type combo default Network var Classic var Network", false},
        {"nnu 0\n", "option name Evaluation type combo default Classic var Classic var Network", false},
        {"nnu 1\n", "option name Evaluation type combo default Network var Classic var Network", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Every case begins with "ht 8", so even the empty case writes a configuration file and
        // only the nnu key differs.
        dir.write("TConfig.txt", std::string("ht 8\n") + c.config);
        const SessionResult r = RunSession(dir.str(), "uci\nquit\n");
        EXPECT_EQ(r.exitCode, 0) << c.config;
        EXPECT_TRUE(Has(r.lines, c.optionLine)) << c.config;
        // Only "nnu 1" prints the message; the network default and "nnu 0" stay silent.
        EXPECT_EQ(Has(r.lines, "Settings changed: Strong search evaluates with the network."), c.saysNetwork) << c.config;
    }
}

}  // namespace
}  // namespace tarvolen::testing
