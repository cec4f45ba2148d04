// The classic search as a whole: resumable at any checkpoint.  What both
// searches must do is tested over both in ../BothSearchesTest.cpp.
#include <gtest/gtest.h>

#include <random>

#include "search/SearchFixture.h"

namespace tarvolen::testing {
namespace {

TEST(Search, ResultDoesNotDependOnWhereCheckpointsFall) {
    for (const char* base : VariedFens) {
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

}  // namespace
}  // namespace tarvolen::testing
