// Static exchange evaluation: what a capture wins or loses once both sides
// have taken on its square with their cheapest men, each side free to stop
// when going on would cost it.  Men that stand behind a taker on the same
// line join in as the taker leaves (x-rays).  Pins and checks are not
// looked at, nor what a promotion adds.
#pragma once

#include <array>

#include "position/Position.h"

namespace tarvolen {

namespace detail {
inline constexpr std::array<int, Border + 1> ExchangeValues = [] {
    std::array<int, Border + 1> v{};
    constexpr std::array<int, 6> kinds{100, 305, 310, 480, 960, 20000};
    for (int i = 0; i < 6; ++i) v[TopPawn + i] = v[BottomPawn + i] = kinds[i];
    return v;
}();
}  // namespace detail

// Material values for the exchange, by piece code (either side), in pawns
// of 100; the king counts far more than everything else together, so that
// taking with it is the last resort and is never answered by a gain.
inline int ExchangeValue(PieceCode code) { return code <= Border ? detail::ExchangeValues[code] : 0; }

// The net gain, for the side that moves, of the move from 'from' to 'to' on
// 'board' and of the exchange it starts.  The man on 'from' belongs to the
// side that moves; a pawn's diagonal step onto an empty square takes en
// passant.  A quiet move gives 0 or, when the square is defended, minus
// what the mover risks there.
int StaticExchange(const Board& board, int from, int to);

}  // namespace tarvolen
