// The settings the search reads, on top of the evaluation's own.  The front
// end fills them from the configuration file.
#pragma once

#include <cstdint>

#include "eval/EvalOptions.h"
#include "search/Strength.h"

namespace tarvolen {

// Node returns between two checkpoints when the speed is not limited.
inline constexpr std::int16_t UnlimitedSpeed = 9999;

// The most root lines the strong search reports per iteration (MultiPV).
inline constexpr int MaxMultiPV = 256;

// Which search thinks: the engine's own classic search, or the strong one
// built beside it from the ideas of today's engines (principal variation
// search, null move, late move reductions and the like).
enum class SearchKind : std::uint8_t { Classic, Strong };

// Which evaluation the strong search uses: the engine's own (the classic
// search always uses it), or the learned network (eval/network/).
enum class StrongEval : std::uint8_t { Classic, Network };

// The parts of the strong search that can be switched off one at a time, to
// measure in matches what each is worth.
namespace strong {
inline constexpr std::uint16_t NullMove = 1;          // null move with its verification
inline constexpr std::uint16_t Reductions = 2;        // late move reductions
inline constexpr std::uint16_t LeafPruning = 4;       // reverse futility, futility, late-move pruning
inline constexpr std::uint16_t CheckExtension = 8;    // a ply more for a move that gives check
inline constexpr std::uint16_t Exchange = 16;         // static exchange in ordering and pruning
inline constexpr std::uint16_t MoveHistory = 32;      // killers, counter moves and history
inline constexpr std::uint16_t Aspiration = 64;       // aspiration windows at the root
inline constexpr std::uint16_t TableCuts = 128;       // table cut-offs off the principal variation
inline constexpr std::uint16_t QuiescenceChecks = 256;  // checks at the first quiescence ply
inline constexpr std::uint16_t MateDistance = 512;    // mate-distance pruning
inline constexpr std::uint16_t IterativeReduction = 1024;  // a ply less where the table knows no move
inline constexpr std::uint16_t Improving = 2048;      // prune less where the static score is rising
inline constexpr std::uint16_t FollowUpHistory = 4096;  // history of a move after the moves before it

// Off unless asked for: the parts that lost in matches at a fast control
// (README, "Two searches").  They stay in the code, to be measured again at
// longer controls.
inline constexpr std::uint16_t DefaultOff = CheckExtension | QuiescenceChecks | Improving;
}  // namespace strong

struct SearchOptions : EvalOptions {
    bool HumanDelay = false;                  // imitate human thinking times
    bool SelectiveSearch = true;              // false: solve mode (no null move, no futility)
    std::int16_t SpeedLimit = UnlimitedSpeed; // node returns between checkpoints
    SearchKind Search = SearchKind::Classic;
    std::uint16_t StrongFeaturesOff = strong::DefaultOff;  // strong:: bits of the parts switched off
    StrongEval StrongEvaluation = StrongEval::Network;
    // The strong search's root lines per iteration, 1 to MaxMultiPV: the
    // best moves searched one after another, each with its score and line.
    // The classic search reports one line whatever this says.
    std::uint16_t MultiPV = 1;
    // The strength limit for people (UCI_LimitStrength, UCI_Elo; Strength.h):
    // whether it is on and its Elo, and what that comes to for a move to
    // play: the nodes it may take (0: no limit) and the evaluation's offset
    // (0: none).  ApplyStrength keeps the figures in step with the first
    // two; the engine puts StrengthNoise into EvalNoise for each turn of
    // play and 0 for an analysis, which searches at full strength.
    bool LimitStrength = false;
    std::int16_t StrengthElo = DefaultElo;
    std::uint64_t StrengthNodes = 0;
    std::int16_t StrengthNoise = 0;
};

}  // namespace tarvolen
