// The strong search's tunable numbers, in one place and by name.  Scores in
// centipawns, depths in plies.  A change here changes the search's play:
// it is kept or dropped by a match, and the pinned signature moves with it.
#pragma once

#include <array>
#include <cstdint>

namespace tarvolen::strong {

// --- Move ordering --------------------------------------------------------
// Bands of the picker's scores: every move of a band comes before every move
// of the next.  Quiet moves score their history, which stays far inside the
// band between the counter move and the losing captures.
inline constexpr int TableMoveScore = 1 << 30;
inline constexpr int GoodCaptureScore = 1 << 28;
inline constexpr int KillerScore = 1 << 27;  // + 2 first killer, + 1 second, + 0 counter move
inline constexpr int LosingCaptureScore = -(1 << 28);
inline constexpr int UnderPromotionScore = -(1 << 29);
// Within the capture bands: the victim's exchange value times this, less
// the taker's value over CaptureTakerDivisor.
inline constexpr int VictimWeight = 64;
inline constexpr int CaptureTakerDivisor = 10;

// --- History ----------------------------------------------------------------
// A history count never passes this in either direction.
inline constexpr int HistoryLimit = 16384;
// The reward of a refutation at depth d: min(d x d, HistoryBonusLimit).
inline constexpr int HistoryBonusLimit = 400;
// A move's history, divided by this, takes plies off its reduction.
inline constexpr int HistoryReductionDivisor = 8000;

// --- Pruning near the leaves ------------------------------------------------
inline constexpr int ReverseFutilityMargin = 85;  // per ply of depth
inline constexpr int ReverseFutilityDepth = 6;
inline constexpr int FutilityBase = 60;
inline constexpr int FutilityPerPly = 80;
inline constexpr int FutilityDepth = 4;
inline constexpr int LateMoveDepth = 3;
// Quiet moves searched at depth d before the rest are passed over.
inline constexpr std::array<int, LateMoveDepth + 1> LateMoveCount{0, 5, 8, 13};
// Quiescence: a capture that cannot lift the score to alpha even with this
// much to spare is not searched.
inline constexpr int DeltaMargin = 200;

// --- Null move ----------------------------------------------------------------
inline constexpr int NullMoveMinDepth = 2;
// The reduction: NullMoveBaseReduction + depth / NullMoveDepthDivisor + the
// static margin over beta in steps of NullMoveMarginStep, at most
// NullMoveMarginPlies of them.
inline constexpr int NullMoveBaseReduction = 3;
inline constexpr int NullMoveDepthDivisor = 4;
inline constexpr int NullMoveMarginStep = 200;
inline constexpr int NullMoveMarginPlies = 3;
// The side must keep more than this in pieces (knights and bishops 3, rooks
// 5, queens 9) to take a null move's cut without verification, and the
// depth must be below NullMoveVerifyDepth.
inline constexpr int NullMoveVerifyUnits = 8;
inline constexpr int NullMoveVerifyDepth = 10;

// --- Reductions -----------------------------------------------------------------
// Late move reductions by depth d and move number m:
// ReductionBase + ln d x ln m / ReductionDivisor.
inline constexpr double ReductionBase = 0.75;
inline constexpr double ReductionDivisor = 2.25;
inline constexpr int ReductionTableSize = 64;
inline constexpr int ReductionMinDepth = 3;
// Without a move from the table a node this deep is searched a ply shallower.
inline constexpr int IterativeReductionDepth = 4;

// --- The root -----------------------------------------------------------------
// Aspiration windows: the first half-width, doubled after each failure, from
// this depth on.
inline constexpr int AspirationDelta = 20;
inline constexpr int AspirationMinDepth = 5;
// Changes of the best move and window failures are reported from this depth on.
inline constexpr int ReportMinDepth = 5;

// --- Polling ------------------------------------------------------------------
// The stop question is asked every (mask + 1) nodes; more often under the
// speed limitation, whose pauses must come on time, and most often under a
// node limit, which the turn may pass by no more than that.  Between the
// usual polls a node limit's looks only at the count.
inline constexpr std::uint64_t PollMask = 1023;
inline constexpr std::uint64_t LimitedSpeedPollMask = 63;
inline constexpr std::uint64_t NodeLimitPollMask = 15;

}  // namespace tarvolen::strong
