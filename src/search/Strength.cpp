#include "search/Strength.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "search/SearchOptions.h"

namespace tarvolen {

namespace {

// The anchor points, lowest Elo first; the first and the last are MinElo and
// MaxElo.  Between two anchors the node budget grows log-linearly and the
// offset shrinks linearly.
struct Anchor {
    int elo;
    std::uint64_t nodes;
    std::int16_t evalNoise;
};

// Fitted to matches of the classic search against Stockfish at the same
// UCI_Elo (bench/matches/strength-classic-vs-stockfish-elo-10+0.1): the
// first table's 1000 nodes with 80 cp played at about 1360, its 20000 with
// 25 cp at about 1620, about 59 Elo a doubling of the nodes.  The top is
// what the classic search reaches at full strength at fast controls; the
// bottom is below what was measured.
constexpr std::array<Anchor, 4> Anchors{{
    {1000, 40, 200},
    {1400, 1500, 75},
    {1700, 50000, 35},
    {2000, 1800000, 0},
}};

constexpr bool AnchorsAreOrdered() {
    if (Anchors.front().elo != MinElo || Anchors.back().elo != MaxElo) return false;
    for (std::size_t i = 1; i < Anchors.size(); ++i) {
        const Anchor& a = Anchors[i - 1];
        const Anchor& b = Anchors[i];
        if (b.elo <= a.elo || b.nodes < a.nodes || b.evalNoise > a.evalNoise || a.nodes == 0) return false;
    }
    return true;
}
static_assert(AnchorsAreOrdered(), "the anchors run from MinElo to MaxElo, nodes rising, the offset falling");

}  // namespace

Strength StrengthFor(int elo) {
    elo = std::clamp(elo, MinElo, MaxElo);
    std::size_t upper = 1;
    while (upper + 1 < Anchors.size() && Anchors[upper].elo < elo) ++upper;
    const Anchor& a = Anchors[upper - 1];
    const Anchor& b = Anchors[upper];
    const double t = static_cast<double>(elo - a.elo) / static_cast<double>(b.elo - a.elo);
    const double logNodes = std::log(static_cast<double>(a.nodes)) * (1.0 - t) + std::log(static_cast<double>(b.nodes)) * t;
    Strength s;
    s.elo = elo;
    // Rounded, and kept between the anchors' own figures (the logarithm's
    // rounding never steps outside them).
    s.nodes = std::clamp(static_cast<std::uint64_t>(std::llround(std::exp(logNodes))), a.nodes, b.nodes);
    s.evalNoise = static_cast<std::int16_t>(std::lround(a.evalNoise * (1.0 - t) + b.evalNoise * t));
    return s;
}

void ApplyStrength(SearchOptions& options) {
    if (!options.LimitStrength) {
        options.StrengthNodes = 0;
        options.StrengthNoise = 0;
        return;
    }
    const Strength s = StrengthFor(options.StrengthElo);
    options.StrengthNodes = s.nodes;
    options.StrengthNoise = s.evalNoise;
}

}  // namespace tarvolen
