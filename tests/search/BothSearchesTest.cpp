// What the classic and the strong search (with either evaluation) must both
// do: find mates with their scores, in a position and its colour mirror;
// return the only legal move; never play an illegal en-passant capture;
// score a third repetition and bare kings as draws; win material left
// hanging; search nothing without a legal move; and search the same tree
// twice on fresh engines.  Each test runs over every search.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "position/Game.h"
#include "position/Generate.h"
#include "position/PositionFixture.h"
#include "search/SearchFixture.h"
#include "search/Strength.h"

namespace tarvolen::testing {
namespace {

struct Searcher {
    const char* name;
    SearchKind search;
    StrongEval evaluation;
    // The strong search needs one ply more than the classic one to score a
    // mate at the end of a line, and to see the en-passant cases through.
    int extraDepth;
    int repetitionDepth;  // deep enough to see past the repetition
    int agreeDepth;       // of the node-for-node comparison
};

const Searcher Searchers[] = {
    {"Classic", SearchKind::Classic, StrongEval::Classic, 0, 4, 4},
    {"Strong", SearchKind::Strong, StrongEval::Classic, 1, 6, 7},
    {"StrongNetwork", SearchKind::Strong, StrongEval::Network, 1, 6, 7},
};

class BothSearches : public ::testing::TestWithParam<Searcher> {
protected:
    std::function<void(XboardFrontEnd&)> Prepare() const {
        const StrongEval evaluation = GetParam().evaluation;
        return [evaluation](XboardFrontEnd& e) { e.settings.StrongEvaluation = evaluation; };
    }
    SearchOutcome Think(const std::string& fen, int depth) const {
        return SearchToDepth(fen, depth, [] { return 9999; }, GetParam().search, Prepare());
    }
};

INSTANTIATE_TEST_SUITE_P(Searches, BothSearches, ::testing::ValuesIn(Searchers),
                         [](const ::testing::TestParamInfo<Searcher>& info) { return std::string(info.param.name); });

TEST_P(BothSearches, FindMatesWithTheirScores) {
    for (const MateCase& c : MateCases)
        for (const bool mirrored : {false, true}) {
            const std::string fen = mirrored ? MirrorFen(c.fen) : std::string(c.fen);
            const SearchOutcome r = Think(fen, 2 * c.movesToMate + GetParam().extraDepth);
            // The mated side runs out of legal replies at ply 2n.
            EXPECT_EQ(r.score, 32000 - 2 * c.movesToMate) << fen;
            if (c.firstMove != nullptr) {
                EXPECT_EQ(r.move, mirrored ? MirrorMove(c.firstMove) : std::string(c.firstMove)) << fen;
            }
        }
}

TEST_P(BothSearches, ReturnTheSingleLegalMove) {
    // The black king can only go to h7.
    EXPECT_EQ(Think("5B1k/5K2/8/8/8/8/8/6R1 b - - 0 1", 4).move, "h8h7");
}

// Whether the engine, given 'fen', generates 'move' among the side's
// pseudo-legal moves: a move that legality alone must keep out of play.
bool GeneratedAsCandidate(std::string_view fen, std::string_view move) {
    auto game = std::make_unique<Game>();
    game->NewGame();
    if (!game->SetUpPosition(fen)) return false;
    Position& pos = game->position();
    PreparePly1(pos);
    const std::uint8_t last = pos.topToMove() ? GenerateMoves<Side::Top>(pos, OrderingHints{}, 1)
                                              : GenerateMoves<Side::Bottom>(pos, OrderingHints{}, 1);
    if (last == NoMoves) return false;
    const int from = SquareOf(pos.Flipped, move.substr(0, 2)), to = SquareOf(pos.Flipped, move.substr(2, 2));
    for (int i = 0; i <= last; ++i)
        if (pos.Moves.from(i, 1) == from && pos.Moves.to(i, 1) == to) return true;
    return false;
}

TEST_P(BothSearches, NeverPlayAnEnPassantCaptureThatExposesTheKing) {
    for (const ExposingCase& c : EnPassantExposingCases) {
        const std::string mirrored = MirrorFen(c.fen);
        // The capture is on offer in both forms, so only the legality test
        // keeps it out.
        ASSERT_TRUE(GeneratedAsCandidate(c.fen, c.illegal)) << c.fen;
        ASSERT_TRUE(GeneratedAsCandidate(mirrored, c.illegalMirrored)) << mirrored;
        EXPECT_NE(Think(c.fen, 4 + GetParam().extraDepth).move, c.illegal) << c.fen;
        EXPECT_NE(Think(mirrored, 4 + GetParam().extraDepth).move, c.illegalMirrored) << mirrored;
    }
}

TEST_P(BothSearches, ScoreTheThirdRepetitionZero) {
    const RepetitionTurn turn = SearchThirdRepetition(GetParam().search, GetParam().repetitionDepth, Prepare());
    EXPECT_EQ(turn.score, 0);
    ASSERT_GE(turn.output.size(), 2u);
    EXPECT_EQ(turn.output[turn.output.size() - 2], "move h8h7");
    EXPECT_EQ(turn.output.back(), "1/2-1/2 {Tarvolen claims: Draw by 3x repetition}");
}

TEST_P(BothSearches, ScoreBareKingsNearADraw) {
    const SearchOutcome kings = Think("8/8/4k3/8/8/3K4/8/8 w - - 0 1", 10);
    EXPECT_GE(kings.score, -50);
    EXPECT_LE(kings.score, 50);
}

TEST_P(BothSearches, WinMaterialLeftHanging) {
    // A queen en prise, a knight's fork of king and queen, a rook's check
    // along a row with the queen behind the king.
    struct Case {
        const char* fen;
        const char* move;
    };
    const Case cases[] = {
        {"4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", "d2d5"},
        {"q3k3/8/8/1N6/8/8/8/4K3 w - - 0 1", "b5c7"},
        {"8/8/8/q2k4/8/8/8/6KR w - - 0 1", "h1h5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Think(c.fen, 6).move, c.move) << c.fen;
}

TEST_P(BothSearches, SearchNothingWithoutALegalMoveAtTheRoot) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    e.settings.Search = GetParam().search;
    Prepare()(e);
    t.command("xboard");
    t.command("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // Black is stalemated
    t.command("go");
    t.console.output.clear();
    e.EngineStage();
    EXPECT_TRUE(t.console.output.empty());
    EXPECT_EQ(e.front.ForceMode, 1);
    EXPECT_EQ(e.driver.state().NodeCount, 0u);
    EXPECT_FALSE(e.driver.TurnInProgress());
}

TEST_P(BothSearches, TwoFreshEnginesAgreeNodeForNode) {
    for (const char* fen : VariedFens) {
        const SearchOutcome first = Think(fen, GetParam().agreeDepth);
        EXPECT_GT(first.nodes, 0u) << fen;
        EXPECT_EQ(Think(fen, GetParam().agreeDepth), first) << fen;
    }
}

// The most nodes a turn may count past its node limit: the classic search
// the path it has entered and not yet left, the strong one the nodes
// between two looks at its count.
constexpr std::uint64_t NodeLimitSlack = 64;

// One turn of play through the engine's core on a fresh engine: a clock
// that stands still, a depth out of reach, so that only the node limit
// ('nodes', or the strength limit's) ends it.  'prepare' may change the
// engine first.
TurnSummary PlayTurn(const Searcher& searcher, const std::string& fen, std::uint64_t nodes,
                     TurnPurpose purpose = TurnPurpose::Play, int depth = 30,
                     const std::function<void(XboardFrontEnd&)>& prepare = {}) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    e.settings.Search = searcher.search;
    e.settings.StrongEvaluation = searcher.evaluation;
    if (prepare) prepare(e);
    t.command("xboard");
    t.command("setboard " + fen);
    t.command("sd " + std::to_string(depth));
    t.command("go");  // the engine plays the side to move
    EXPECT_EQ(e.core.BeginTurn(false, purpose, nodes), TurnStart::Search) << fen;
    for (int slices = 0; slices < 1000000 && !e.core.Step(e.time, e.game.EngineMoveCount()); ++slices) {
    }
    return e.driver.Summary();
}

// A node limit ends the turn at once, even far below the classic search's
// slice of ten thousand node returns and the strong search's iterations.
TEST_P(BothSearches, ANodeLimitEndsTheTurnWithinAFewNodes) {
    for (const char* fen : {VariedFens[0], VariedFens[2], VariedFens[6]})
        for (const std::uint64_t limit : {1, 40, 200, 1000, 25000}) {
            const std::uint64_t nodes = PlayTurn(GetParam(), fen, limit).nodes;
            EXPECT_GE(nodes, limit) << fen;
            EXPECT_LE(nodes, limit + NodeLimitSlack) << fen << " limit " << limit;
        }
}

// The strength limit's budget binds a move to play, a smaller limit of the
// interface's too; an analysis searches at full strength.
TEST_P(BothSearches, TheStrengthLimitBindsPlayAndNotAnalysis) {
    const std::string fen = VariedFens[1];
    const auto limited = [](XboardFrontEnd& e) {
        ASSERT_TRUE(e.core.SetOption("UCI_Elo", "1000").ok());
        ASSERT_TRUE(e.core.SetOption("UCI_LimitStrength", "true").ok());
    };
    const std::uint64_t budget = StrengthFor(1000).nodes;
    const std::uint64_t played = PlayTurn(GetParam(), fen, 0, TurnPurpose::Play, 30, limited).nodes;
    EXPECT_GE(played, budget);
    EXPECT_LE(played, budget + NodeLimitSlack);
    const std::uint64_t smaller = PlayTurn(GetParam(), fen, 10, TurnPurpose::Play, 30, limited).nodes;
    EXPECT_LE(smaller, 10 + NodeLimitSlack);
    EXPECT_LT(smaller, played);
    // The analysis ends at its depth, far beyond the budget.
    const TurnSummary analysed = PlayTurn(GetParam(), fen, 0, TurnPurpose::Analysis, 5, limited);
    EXPECT_GT(analysed.nodes, 20 * budget);
    EXPECT_EQ(analysed.nodes, PlayTurn(GetParam(), fen, 0, TurnPurpose::Analysis, 5).nodes);
}

// The evaluation's offset: the same seed searches the same tree, another
// seed another one (with the offset off, the seed means nothing).
TEST_P(BothSearches, TheEvaluationOffsetFollowsTheSeed) {
    const auto withSeed = [this](const std::string& fen, std::int16_t noise, std::uint64_t seed) {
        return SearchToDepth(fen, 4, [] { return 9999; }, GetParam().search, [&](XboardFrontEnd& e) {
            Prepare()(e);
            e.settings.EvalNoise = noise;
            e.eval.NoiseSeed = seed;
        });
    };
    for (const char* fen : {VariedFens[1], VariedFens[3], VariedFens[7]}) {
        const SearchOutcome exact = withSeed(fen, 0, 1);
        EXPECT_EQ(withSeed(fen, 0, 2), exact) << fen;
        const SearchOutcome noisy = withSeed(fen, 80, 1);
        EXPECT_EQ(withSeed(fen, 80, 1), noisy) << fen;
        EXPECT_NE(noisy, exact) << fen;
        EXPECT_NE(withSeed(fen, 80, 2), noisy) << fen;
    }
}

}  // namespace
}  // namespace tarvolen::testing
