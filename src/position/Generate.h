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

namespace tarvolen {

// What the search has learnt that orders a list: the move the transposition
// table holds for the position, the killers (quiet moves that refuted other
// moves at the same ply, newest first), and the square the previous move
// went to, where captures are recaptures.  Lists made outside the search,
// where the order does not matter, use the defaults: no hints at all.
struct OrderingHints {
    MovePair hashMove = NoMove;
    MovePair killer1 = NoKiller;
    MovePair killer2 = NoKiller;
    // The killers of two plies back, which count only beyond ply 3.
    bool olderKillers = false;
    MovePair olderKiller1 = NoKiller;
    MovePair olderKiller2 = NoKiller;
    Square recaptureSquare = NoSquare;
};

// The list never grows past this index before three under-promotions are
// appended, so that they always fit in the slots of a ply.
inline constexpr int PromotionExpansionLimit = 246;

// Moves of side S at 'ply' in search order: returns the index of the last
// slot of the list, or NoMoves when the side has no move, and sets
// GeneratedCount and PieceCount.  Instantiated for both sides.
template <Side S>
std::uint8_t GenerateMoves(Position& pos, const OrderingHints& hints, std::uint8_t ply);

std::uint8_t GenerateTopMoves(Position& pos, const OrderingHints& hints, std::uint8_t ply);
std::uint8_t GenerateBottomMoves(Position& pos, const OrderingHints& hints, std::uint8_t ply);

}  // namespace tarvolen
