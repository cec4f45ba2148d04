// The move lists of the quiescence search, written into the move list of a
// ply: captures filtered by a material margin against the node's scores,
// those captures plus every checking move, and the recaptures onto one square,
// least valuable attacker first.
#pragma once

#include <cstdint>

#include "position/Position.h"
#include "position/Side.h"
#include "search/classic/SearchState.h"

namespace tarvolen {

// Captures, promotions and en-passant captures of side S at 'ply', filtered by
// the margin against BestScore[ply] and PlyBound[ply]; t is the to-square of
// the previous ply's move (recaptures there get a wider margin).  Returns the
// last index of the selected moves, or NoMoves.
template <Side S>
std::uint8_t GenerateCaptures(Position& pos, const SearchState& state, std::uint8_t speculativeStyle,
                              std::uint8_t ply, std::uint8_t t);

// The margin filter on a list of n freshly scanned moves: selected moves to the front, sorted, recaptures
// after the good ones, promotions always kept.  Returns the last selected
// index or NoMoves.
template <Side S>
std::uint8_t SelectQuiescenceMoves(Position& pos, const SearchState& state, std::uint8_t speculativeStyle,
                                   std::uint8_t ply, std::uint8_t t, int n);

// Every move of side S at 'ply', scanned in generation order, with the
// margin filter applied: the selected moves at the front, the others behind
// them.  Sets GeneratedCount; returns the last selected index or NoMoves.
template <Side S>
std::uint8_t GenerateFilteredMoves(Position& pos, const SearchState& state, std::uint8_t speculativeStyle,
                                   std::uint8_t ply, std::uint8_t t);

// The filtered captures followed by every other move that gives check, at
// CurrentPly; sets LastMoveIndex[CurrentPly].  Saves the board itself.  The
// enemy's check flag at CurrentPly must say whether its king is attacked.
template <Side S>
void BuildQuiescenceList(Position& pos, SearchState& state, std::uint8_t speculativeStyle);

// Moves of side S that capture on 'square', least valuable attacker first;
// empty when even the capture cannot reach the node's bound.
template <Side S>
std::uint8_t GenerateRecaptures(Position& pos, const SearchState& state, std::uint8_t speculativeStyle,
                                std::uint8_t square, std::uint8_t ply);

}  // namespace tarvolen
