// The full move generator with its built-in move ordering.
//
// One call writes every pseudo-legal move of one side into the move list of a
// ply and puts the list into search order: the hash move, the good captures
// (best first), the killers, the recaptures, the other captures, the quiet
// moves; queen promotions keep their place and the under-promotions are
// appended.  Legality (own king left attacked) is the caller's test after
// making each move.
#pragma once

#include <cstdint>

#include "position/Position.h"
#include "position/Side.h"
#include "search/SearchState.h"

namespace tarvolen {

// Mode 0 asks for the full ordering; any other value is the to-square of the
// previous ply's move and asks for the quiescence selection.
inline constexpr std::uint8_t FullOrderingMode = 0;

// The list never grows past this index before three under-promotions are
// appended, so that they always fit in the slots of a ply.
inline constexpr int PromotionExpansionLimit = 246;

// Moves of side S at 'ply': returns the index of the last slot of the list,
// or NoMoves when the side has no move, and sets GeneratedCount and
// PieceCount.  With a nonzero mode the list is left in generation order and
// the quiescence margin filter (scaled by speculativeStyle) brings the
// selected moves to the front; the result is then the last selected index.
// Instantiated for both sides.
template <Side S>
std::uint8_t GenerateMoves(Position& pos, const SearchState& state, std::uint8_t ply, std::uint8_t mode,
                           std::uint8_t speculativeStyle = 2);

std::uint8_t GenerateTopMoves(Position& pos, const SearchState& state, std::uint8_t ply, std::uint8_t mode);
std::uint8_t GenerateBottomMoves(Position& pos, const SearchState& state, std::uint8_t ply, std::uint8_t mode);

}  // namespace tarvolen
