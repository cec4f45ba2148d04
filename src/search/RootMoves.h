// Edits of a ply's move list shared by the driver and both searches: a move
// copied from slot to slot with its promotion, a move brought to the front
// keeping the order of the others, and the pieces' material a side has.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "position/Position.h"
#include "position/Side.h"

namespace tarvolen {

// Slot 'to' of the list at 'ply' := slot 'from' (squares and promotion).
inline void CopyListMove(MoveList& moves, int ply, int to, int from) {
    moves.from(to, ply) = moves.from(from, ply);
    moves.to(to, ply) = moves.to(from, ply);
    moves.promotion(to, ply) = moves.promotion(from, ply);
}

inline void SwapListMoves(MoveList& moves, int ply, int a, int b) {
    std::swap(moves.from(a, ply), moves.from(b, ply));
    std::swap(moves.to(a, ply), moves.to(b, ply));
    std::swap(moves.promotion(a, ply), moves.promotion(b, ply));
}

// The move of 'slot' goes to the front of the list at 'ply' (or of its part
// from slot 'first' on); the moves between move one slot down, in their
// order.
inline void BringToFront(MoveList& moves, int ply, int slot, int first = 0) {
    for (int i = slot; i > first; --i) SwapListMoves(moves, ply, i, i - 1);
}

// The worth of a piece in material units: knights and bishops 3, rooks 5,
// queens 9; pawns and kings count nothing.
template <Side S>
inline constexpr std::array<std::uint8_t, Border + 1> PieceUnits = [] {
    using T = SideTraits<S>;
    std::array<std::uint8_t, Border + 1> w{};
    w[T::Knight] = w[T::Bishop] = 3;
    w[T::Rook] = 5;
    w[T::Queen] = 9;
    return w;
}();

// Side S's pieces on the search board, in material units.
template <Side S>
inline int PieceMaterial(const Position& pos) {
    int total = 0;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) total += PieceUnits<S>[pos.SearchBoard[SquareAt(row, column)]];
    return total;
}

// Whether side S has more than 'limit' in pieces.  The rows are read from
// the side's home row on, where its pieces mostly stand, and the count stops
// once it passes the limit.
template <Side S>
inline bool PieceMaterialAbove(const Position& pos, int limit) {
    int total = 0;
    for (int k = 0; k < 8; ++k) {
        const int row = S == Side::Top ? k : 7 - k;
        for (int column = 0; column < 8; ++column) total += PieceUnits<S>[pos.SearchBoard[SquareAt(row, column)]];
        if (total > limit) return true;
    }
    return false;
}

}  // namespace tarvolen
