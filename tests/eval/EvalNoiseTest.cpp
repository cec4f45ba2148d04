// The strength limit's offset of the evaluation: a function of the
// position's key and the game's seed alone, within its amplitude and
// spread as two dice add up; added to the score of the evaluation last,
// the same for a position whichever way the board is turned, and nothing
// at all when the amplitude is 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "eval/EvalFixture.h"
#include "eval/EvalNoise.h"

namespace tarvolen::testing {
namespace {

// Keys as a search meets them: well spread 64-bit words.
std::uint64_t KeyNumber(std::uint64_t i) { return zobrist::Mix(i); }

TEST(EvalNoise, OffsetsStayWithinTheAmplitudeAndFavourSmallOnes) {
    constexpr int Samples = 40000;
    for (const int amplitude : {1, 25, 80, 200}) {
        int low = 0, high = 0, near = 0;
        long long sum = 0;
        for (int i = 0; i < Samples; ++i) {
            const int offset = NoiseOffset(KeyNumber(static_cast<std::uint64_t>(i)), 12345, amplitude);
            ASSERT_LE(std::abs(offset), amplitude) << amplitude;
            low = std::min(low, offset);
            high = std::max(high, offset);
            sum += offset;
            if (2 * std::abs(offset) <= amplitude) ++near;
        }
        // Both signs, far out; centred on 0; three quarters within half the
        // amplitude, as for a triangle.
        EXPECT_LE(low, -amplitude / 2) << amplitude;
        EXPECT_GE(high, amplitude / 2) << amplitude;
        EXPECT_LT(std::abs(static_cast<double>(sum) / Samples), amplitude / 20.0 + 0.05) << amplitude;
        if (amplitude > 1) {
            const double share = static_cast<double>(near) / Samples;
            EXPECT_GT(share, 0.72) << amplitude;
            EXPECT_LT(share, 0.80) << amplitude;
        }
    }
}

TEST(EvalNoise, OffsetsFollowKeyAndSeedAlone) {
    int changedBySeed = 0;
    for (std::uint64_t i = 0; i < 1000; ++i) {
        const std::uint64_t key = KeyNumber(i);
        EXPECT_EQ(NoiseOffset(key, 7, 80), NoiseOffset(key, 7, 80));
        if (NoiseOffset(key, 7, 80) != NoiseOffset(key, 8, 80)) ++changedBySeed;
        // No amplitude, no offset.
        EXPECT_EQ(NoiseOffset(key, 7, 0), 0);
        EXPECT_EQ(NoiseOffset(key, 7, -3), 0);
    }
    // Another game's seed draws other offsets (a repeat has one chance in
    // about a hundred).
    EXPECT_GT(changedBySeed, 950);
}

TEST(EvalNoise, WithNoiseKeepsFarFromMatesAndNeverSaysDraw) {
    EXPECT_EQ(WithNoise(100, 25), 125);
    EXPECT_EQ(WithNoise(-30, 30), -1);  // 0 is the draw score
    EXPECT_EQ(WithNoise(19990, 200), NoisyScoreLimit);
    EXPECT_EQ(WithNoise(-19990, -200), -NoisyScoreLimit);
}

const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1",
};

// The evaluation adds the position's offset to its exact total, the same
// at every call; turned about (the engine playing the other colour), the
// position scores the negated score, offset included.
TEST(EvalNoise, TheEvaluationAddsThePositionsOffset) {
    for (const char* fen : Positions) {
        EvalBoard b;
        ASSERT_TRUE(b.set(fen)) << fen;
        const int exact = b.evaluate();
        b.e.settings.EvalNoise = 200;
        b.e.eval.NoiseSeed = 99;
        const int noisy = b.evaluate();
        const int offset = TopNoiseOffset(b.e.game.position(), 99, 200);
        // (An exact -1 may stand for a total of 0, onto which the offset goes.)
        EXPECT_TRUE(noisy == WithNoise(exact, offset) || (exact == -1 && noisy == WithNoise(0, offset)))
            << fen << ": " << exact << " and " << offset << " give " << noisy;
        EXPECT_EQ(b.evaluate(), noisy) << fen;
        b.turn();
        EXPECT_EQ(TopNoiseOffset(b.e.game.position(), 99, 200), -offset) << fen;
        const int turned = b.evaluate();
        EXPECT_TRUE(turned == -noisy || (noisy == -1 && turned == -1)) << fen << ": " << noisy << " against " << turned;
        b.e.settings.EvalNoise = 0;
        EXPECT_TRUE(b.evaluate() == -exact || (exact == -1 && b.evaluate() == -1)) << fen;
    }
}

// Over the positions, the seed moves the scores: the offset is no constant.
TEST(EvalNoise, SeedsVaryTheScores) {
    int varied = 0;
    for (const char* fen : Positions) {
        EvalBoard b;
        ASSERT_TRUE(b.set(fen)) << fen;
        b.e.settings.EvalNoise = 80;
        b.e.eval.NoiseSeed = 1;
        const int first = b.evaluate();
        b.e.eval.NoiseSeed = 2;
        if (b.evaluate() != first) ++varied;
    }
    EXPECT_GE(varied, 4);
}

}  // namespace
}  // namespace tarvolen::testing
