// The strength limit's figures: the anchor points as they stand, the range
// clamped at its ends, and more Elo never asking for fewer nodes nor a
// larger offset of the evaluation.
#include <gtest/gtest.h>

#include "search/SearchOptions.h"
#include "search/Strength.h"

namespace tarvolen {
namespace {

struct StrengthCase {
    int elo;
    int expectedElo;
    std::uint64_t nodes;
    std::int16_t evalNoise;
};

TEST(Strength, TheTableGivesItsFiguresAndClampsItsEnds) {
    const StrengthCase cases[] = {
        {MinElo, 1000, 40, 200},     // the anchors themselves
        {1400, 1400, 1500, 75},
        {1700, 1700, 50000, 35},
        {MaxElo, 2000, 1800000, 0},
        {1200, 1200, 245, 138},      // halfway: sqrt(40 x 1500) = 244.9; 137.5 rounded away from 0
        {1850, 1850, 300000, 18},    // sqrt(50000 x 1800000); 17.5 rounded away from 0
        {0, 1000, 40, 200},          // below the range: its lower end
        {-5, 1000, 40, 200},
        {99999, 2000, 1800000, 0},   // above: its upper end
    };
    for (const StrengthCase& c : cases) {
        const Strength s = StrengthFor(c.elo);
        EXPECT_EQ(s.elo, c.expectedElo) << c.elo;
        EXPECT_EQ(s.nodes, c.nodes) << c.elo;
        EXPECT_EQ(s.evalNoise, c.evalNoise) << c.elo;
    }
}

TEST(Strength, MoreEloNeverFewerNodesNorMoreNoise) {
    Strength before = StrengthFor(MinElo);
    for (int elo = MinElo + 1; elo <= MaxElo; ++elo) {
        const Strength s = StrengthFor(elo);
        EXPECT_GE(s.nodes, before.nodes) << elo;
        EXPECT_LE(s.evalNoise, before.evalNoise) << elo;
        EXPECT_GE(s.evalNoise, 0) << elo;
        before = s;
    }
    // Over the whole range the budget grows by far.
    EXPECT_GT(StrengthFor(MaxElo).nodes, 1000 * StrengthFor(MinElo).nodes);
    EXPECT_GE(DefaultElo, MinElo);
    EXPECT_LE(DefaultElo, MaxElo);
}

TEST(Strength, TheOptionsCarryTheFiguresOnlyWhileTheLimitIsOn) {
    SearchOptions options;
    EXPECT_FALSE(options.LimitStrength);
    EXPECT_EQ(options.StrengthElo, DefaultElo);
    options.StrengthElo = 1500;
    ApplyStrength(options);
    EXPECT_EQ(options.StrengthNodes, 0u);
    EXPECT_EQ(options.StrengthNoise, 0);
    options.LimitStrength = true;
    ApplyStrength(options);
    EXPECT_EQ(options.StrengthNodes, 4827u);
    EXPECT_EQ(options.StrengthNoise, 62);
    // The evaluation's own figure is the engine's to set turn by turn.
    EXPECT_EQ(options.EvalNoise, 0);
    options.LimitStrength = false;
    ApplyStrength(options);
    EXPECT_EQ(options.StrengthNodes, 0u);
    EXPECT_EQ(options.StrengthNoise, 0);
}

}  // namespace
}  // namespace tarvolen
