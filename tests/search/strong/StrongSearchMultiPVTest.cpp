// The strong search with several root lines (MultiPV): after each complete
// iteration the lines come best first, with distinct moves and their rank,
// and the move played is the first line's.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "position/Orientation.h"
#include "search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

class RecordingReporter final : public SearchReporter {
public:
    void ReportIteration(const IterationRecord& record) override { records.push_back(record); }
    std::vector<IterationRecord> records;
};

struct LinesCase {
    const char* name;
    const char* fen;
    int multiPV;
    int depth;
    int threads;
    std::vector<const char*> searchMoves;  // empty: every root move
    int lines;                              // the lines each iteration shows
};

const LinesCase Cases[] = {
    {"StartPosition", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 7, 1, {}, 3},
    {"Tactical", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4, 5, 1, {}, 4},
    // Black to move: the lines are the side to move's, best for it first.
    {"BlackToMove", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 3", 2, 6, 1, {}, 2},
    // The helpers search for the best move alone; the main worker's lines
    // are the same in form.
    {"TwoThreads", "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1", 3, 7, 2, {}, 3},
    // More lines asked for than there are moves: one per move.
    {"TwoLegalMoves", "7k/8/8/8/8/8/8/K6q w - - 0 1", 5, 5, 1, {}, 2},
    {"OneLegalMove", "5B1k/5K2/8/8/8/8/8/6R1 b - - 0 1", 3, 4, 1, {}, 1},
    {"SearchMoves", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 5, 1, {"a2a3", "h2h3", "b1c3"}, 3},
    // A mate in two and the lines that do not mate.
    {"Mate", "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 3, 5, 1, {}, 3},
};

class StrongSearchMultiPV : public ::testing::TestWithParam<LinesCase> {};

TEST_P(StrongSearchMultiPV, LinesComeBestFirstAndTheFirstIsPlayed) {
    const LinesCase& c = GetParam();
    TestEngine t;
    XboardFrontEnd& e = t.started();
    e.settings.Search = SearchKind::Strong;
    e.settings.MultiPV = static_cast<std::uint16_t>(c.multiPV);
    ASSERT_TRUE(e.driver.SetStrongThreads(c.threads));
    RecordingReporter reporter;
    t.command("xboard");
    t.command(std::string("setboard ") + c.fen);
    t.command("sd " + std::to_string(c.depth));
    t.command("go");
    e.driver.SetReporter(reporter);
    e.driver.StartTurnClock();
    ASSERT_TRUE(e.driver.PrepareRoot());
    const Position& pos = e.game.position();
    std::vector<MovePair> allowed;
    for (const char* move : c.searchMoves) allowed.push_back(ParseCoordinateMove(pos, move));
    if (!allowed.empty()) e.driver.RestrictRootMoves(allowed.data(), static_cast<int>(allowed.size()));
    do {
        e.driver.RunSlice();
    } while (!e.driver.Checkpoint(false, e.time, e.game.EngineMoveCount()));
    const LineMove best = e.driver.BestMove();
    const std::int16_t score = e.driver.Summary().score;
    e.driver.EndTurn(false);
    auto text = [&](const LineMove& m) { return MoveToText(pos, m.from, m.to).str(); };

    // Each complete iteration ends with its lines, ranked 1 to n; on the way
    // only the first line's changes are reported.
    const std::vector<IterationRecord>& records = reporter.records;
    int iterations = 0;
    const IterationRecord* lastFirst = nullptr;
    std::vector<bool> inASet(records.size(), false);
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_GE(records[i].multiPV, 1) << c.name;
        ASSERT_LE(records[i].multiPV, c.lines) << c.name;
        if (records[i].multiPV != c.lines) continue;
        ASSERT_GE(i + 1, static_cast<std::size_t>(c.lines));
        const std::size_t first = i + 1 - static_cast<std::size_t>(c.lines);
        ++iterations;
        for (std::size_t k = first; k <= i; ++k) inASet[k] = true;
        std::set<std::string> moves;
        for (int k = 0; k < c.lines; ++k) {
            const IterationRecord& line = records[first + static_cast<std::size_t>(k)];
            EXPECT_EQ(line.multiPV, k + 1) << c.name << " depth " << int(line.depth);
            EXPECT_EQ(line.depth, iterations) << c.name;
            EXPECT_FALSE(line.failedHigh || line.failedLow) << c.name << " depth " << int(line.depth);
            moves.insert(text(line.best));
            if (k > 0) {
                EXPECT_LE(line.score, records[first + static_cast<std::size_t>(k) - 1].score) << c.name;
            }
        }
        EXPECT_EQ(moves.size(), static_cast<std::size_t>(c.lines)) << c.name << " depth " << iterations;
        for (const std::string& move : moves) {
            if (!c.searchMoves.empty()) {
                EXPECT_NE(std::find(c.searchMoves.begin(), c.searchMoves.end(), move), c.searchMoves.end()) << move;
            }
        }
        lastFirst = &records[first];
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!inASet[i]) {
            EXPECT_EQ(records[i].multiPV, 1) << c.name << " depth " << int(records[i].depth);
        }
    }
    EXPECT_EQ(iterations, c.depth) << c.name;
    ASSERT_NE(lastFirst, nullptr);
    EXPECT_EQ(text(best), text(lastFirst->best)) << c.name;
    EXPECT_EQ(score, lastFirst->score) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, StrongSearchMultiPV, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

// The mate in two is the first line, with its score, as with one line.
TEST(StrongSearchMultiPV, TheMateLeadsTheLines) {
    const char* fen = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";
    const SearchOutcome one = SearchToDepth(fen, 5, [] { return 9999; }, SearchKind::Strong);
    const SearchOutcome three = SearchToDepth(fen, 5, [] { return 9999; }, SearchKind::Strong,
                                              [](XboardFrontEnd& e) { e.settings.MultiPV = 3; });
    EXPECT_EQ(one.move, "d5f6");
    EXPECT_EQ(three.move, "d5f6");
    EXPECT_EQ(three.score, one.score);
    EXPECT_EQ(three.score, 32000 - 4);
}

// After a game searched with several lines, a new game with one line
// searches node for node as a fresh engine does: nothing of the lines
// stays behind.
TEST(StrongSearchMultiPV, OneLineAgainSearchesAsAFreshEngine) {
    const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    const SearchOutcome fresh = SearchToDepth(fen, 5, [] { return 9999; }, SearchKind::Strong);
    TestEngine t;
    XboardFrontEnd& e = t.started();
    e.settings.Search = SearchKind::Strong;
    auto search = [&](int lines) {
        e.settings.MultiPV = static_cast<std::uint16_t>(lines);
        t.command("new");
        t.command(std::string("setboard ") + fen);
        t.command("sd 5");
        t.command("go");
        e.driver.StartTurnClock();
        EXPECT_TRUE(e.driver.PrepareRoot());
        do {
            e.driver.RunSlice();
        } while (!e.driver.Checkpoint(false, e.time, e.game.EngineMoveCount()));
        const std::uint64_t nodes = e.driver.Summary().nodes;
        e.driver.EndTurn(false);
        return nodes;
    };
    t.command("xboard");
    const std::uint64_t three = search(3);
    EXPECT_GT(three, fresh.nodes);
    EXPECT_EQ(search(1), fresh.nodes);
}

}  // namespace
}  // namespace tarvolen::testing
