// The search as a whole: resumable at any checkpoint, finding mates, and
// scoring draws.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

const char* const Varied[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
    "r2qk2r/ppp2ppp/2n5/3pP3/1b1Pn1b1/2N2N2/PP2BPPP/R1BQK2R b KQkq - 0 1",
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    // En passant that checks through the square of the pawn taken, and
    // promotions that check.
    "8/4k3/8/2pP4/8/B7/8/4K3 w - c6 0 1",
    "3r4/2P1k3/8/8/8/8/5p2/R3K2R w KQ - 0 1",
};

TEST(Search, ResultDoesNotDependOnWhereCheckpointsFall) {
    for (const char* base : Varied) {
        for (const std::string& fen : {std::string(base), MirrorFen(base)}) {
            const int depth = 5;
            const SearchOutcome plain = SearchToDepth(fen, depth, [] { return 9999; });
            const SearchOutcome everyReturn = SearchToDepth(fen, depth, [] { return 0; });
            std::mt19937 rng(7);
            const SearchOutcome random = SearchToDepth(fen, depth, [&] { return static_cast<int>(rng() % 40); });
            EXPECT_GT(plain.nodes, 0u) << fen;
            EXPECT_EQ(everyReturn, plain) << fen;
            EXPECT_EQ(random, plain) << fen;
        }
    }
}

TEST(Search, DeeperSearchesResumeToo) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const SearchOutcome plain = SearchToDepth(fen, 6, [] { return 9999; });
    std::mt19937 rng(11);
    EXPECT_EQ(SearchToDepth(fen, 6, [&] { return static_cast<int>(rng() % 300); }), plain);
}

TEST(Search, TwoFreshEnginesAgreeNodeForNode) {
    for (const char* fen : Varied) EXPECT_EQ(SearchToDepth(fen, 4, [] { return 9999; }), SearchToDepth(fen, 4, [] { return 9999; }));
}

TEST(Search, FindsMatesWithTheirScores) {
    for (const MateCase& c : MateCases) {
        for (const bool mirrored : {false, true}) {
            const std::string fen = mirrored ? MirrorFen(c.fen) : std::string(c.fen);
            const SearchOutcome r = SearchToDepth(fen, 2 * c.movesToMate, [] { return 9999; });
            // The mated side runs out of legal replies at ply 2n.
            EXPECT_EQ(r.score, 32000 - 2 * c.movesToMate) << fen;
            if (c.firstMove != nullptr && !mirrored) {
                EXPECT_EQ(r.move, c.firstMove) << fen;
            }
        }
    }
}

TEST(Search, SingleLegalMoveIsReturned) {
    // The black king can only go to h7.
    const SearchOutcome r = SearchToDepth("5B1k/5K2/8/8/8/8/8/6R1 b - - 0 1", 4, [] { return 9999; });
    EXPECT_EQ(r.move, "h8h7");
}

TEST(Search, EnPassantThatExposesTheKingIsNeverPlayed) {
    for (const ExposingCase& c : EnPassantExposingCases) {
        EXPECT_NE(SearchToDepth(c.fen, 4, [] { return 9999; }).move, c.illegal) << c.fen;
        EXPECT_NE(SearchToDepth(MirrorFen(c.fen), 4, [] { return 9999; }).move, c.illegalMirrored) << c.fen;
    }
}

TEST(Search, ThirdRepetitionScoresZero) {
    // Both searches, each deep enough to see past the repetition.
    for (const auto& [search, depth] : {std::pair{SearchKind::Classic, 4}, std::pair{SearchKind::Strong, 6}}) {
        const RepetitionTurn turn = SearchThirdRepetition(search, depth);
        EXPECT_EQ(turn.score, 0) << depth;
        ASSERT_GE(turn.output.size(), 2u);
        EXPECT_EQ(turn.output[turn.output.size() - 2], "move h8h7");
        EXPECT_EQ(turn.output.back(), "1/2-1/2 {Tarvolen claims: Draw by 3x repetition}");
    }
}

TEST(Search, NoLegalMoveAtTheRootMeansNoSearch) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    t.command("xboard");
    t.command("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // Black is stalemated
    t.command("go");
    t.console.output.clear();
    e.EngineStage();
    EXPECT_TRUE(t.console.output.empty());
    EXPECT_EQ(e.front.ForceMode, 1);
    EXPECT_EQ(e.driver.state().NodeCount, 0u);
}

}  // namespace
}  // namespace tarvolen::testing
