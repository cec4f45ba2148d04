// The strong search evaluating with the network: the choice of evaluation
// changes its search and not the classic one's, and a network loaded
// between turns is the one that evaluates.  (In the assertion build every
// evaluated node also checks its kept sums against sums from scratch.)
#include <gtest/gtest.h>

#include <string>

#include "eval/network/NetworkFile.h"
#include "search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

// One turn on a fresh engine to a fixed depth with the given evaluation;
// 'prepare' may change the engine first.
template <typename Prepare>
SearchOutcome Think(const std::string& fen, int depth, SearchKind search, StrongEval evaluation, Prepare prepare) {
    return SearchToDepth(fen, depth, [] { return 0; }, search, [&](XboardFrontEnd& e) {
        e.settings.StrongEvaluation = evaluation;
        prepare(e);
    });
}

SearchOutcome WithNetwork(const std::string& fen, int depth) {
    return Think(fen, depth, SearchKind::Strong, StrongEval::Network, [](XboardFrontEnd&) {});
}

// (Mates, repeatable searches and the rest with the network: in
// ../BothSearchesTest.cpp, over every search.)
TEST(StrongNetwork, TheEvaluationChangesTheStrongSearchOnly) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
        "8/2P2k2/8/8/8/8/5p2/4K3 w - - 0 1",
    };
    for (const char* fen : fens) {
        const SearchOutcome network = WithNetwork(fen, 7);
        const SearchOutcome classic = Think(fen, 7, SearchKind::Strong, StrongEval::Classic, [](XboardFrontEnd&) {});
        EXPECT_NE(classic.nodes, network.nodes) << fen;
        // The classic search has no choice.
        EXPECT_EQ(Think(fen, 5, SearchKind::Classic, StrongEval::Network, [](XboardFrontEnd&) {}),
                  Think(fen, 5, SearchKind::Classic, StrongEval::Classic, [](XboardFrontEnd&) {}))
            << fen;
    }
}

TEST(StrongNetwork, ALoadedNetworkIsTheOneThatEvaluates) {
    const std::string fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    TempDir dir;
    const std::string path = (dir.path() / "other.tvnn").string();
    std::string reason;
    ASSERT_TRUE(nnue::WriteNetworkFile(nnue::MakeRandomNetwork(77, true), path, reason)) << reason;
    const SearchOutcome builtIn = WithNetwork(fen, 6);
    const SearchOutcome other = Think(fen, 6, SearchKind::Strong, StrongEval::Network, [&](XboardFrontEnd& e) {
        EXPECT_TRUE(e.driver.LoadStrongNetwork(path).ok);
    });
    EXPECT_NE(other.nodes, builtIn.nodes);
    // Back to the built-in one, after a refused file.
    const SearchOutcome again = Think(fen, 6, SearchKind::Strong, StrongEval::Network, [&](XboardFrontEnd& e) {
        EXPECT_TRUE(e.driver.LoadStrongNetwork(path).ok);
        EXPECT_FALSE(e.driver.LoadStrongNetwork(path + ".missing").ok);
        EXPECT_EQ(e.driver.StrongNetwork().description(), nnue::MakeRandomNetwork(77, true).description());
        e.driver.UseBuiltInStrongNetwork();
    });
    EXPECT_EQ(again, builtIn);
}

}  // namespace
}  // namespace tarvolen::testing
