// Playing strength for people: an Elo figure (UCI_Elo) turned into what the
// engine can do to play weaker, for either search.
//
//   - a node budget per move: the turn ends once the search has counted
//     that many nodes (or earlier by the clock);
//   - a pseudo-random offset in the static evaluation, of up to so many
//     centipawns either way, fixed per position for the game
//     (eval/EvalNoise.h), so that among moves of nearly equal worth the
//     choice varies.
//
// The figures come from a small table of anchor points (Strength.cpp),
// interpolated between them: the node budget log-linearly, the offset
// linearly.  Calibrating the table changes only its numbers.
#pragma once

#include <cstdint>

namespace tarvolen {

struct SearchOptions;

// The range of the UCI_Elo option, and its default.
inline constexpr int MinElo = 1000;
inline constexpr int MaxElo = 2000;
inline constexpr int DefaultElo = 1500;

// What an Elo figure asks of the engine.
struct Strength {
    int elo = MaxElo;             // the figure, brought into MinElo..MaxElo
    std::uint64_t nodes = 0;      // nodes a move
    std::int16_t evalNoise = 0;   // the evaluation's offset, up to this many cp either way
};

// The strength of an Elo figure; one outside the range counts as its end.
// More Elo never gives fewer nodes nor a larger offset.
Strength StrengthFor(int elo);

// Sets the derived figures of the options (StrengthNodes, StrengthNoise)
// from LimitStrength and StrengthElo: the Elo's figures when the limit is
// on, none when it is off.
void ApplyStrength(SearchOptions& options);

}  // namespace tarvolen
