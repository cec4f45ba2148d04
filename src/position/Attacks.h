// Attack counts and check tests on a board.
//
// The attack count is the engine's legality test (make a move, then ask
// whether the mover's king square is attacked) and the source of the check
// flags.  It is a sum of table lookups plus eight short ray walks, with no
// early exit: Border matches no table, so rays stop at the frame by themselves.
#pragma once

#include <cstdint>

#include "position/Position.h"
#include "position/Side.h"

namespace tarvolen {

// Number of pieces of side S attacking square s (a playing square).
template <Side S>
inline std::uint8_t AttackCount(const Board& board, int s) {
    using T = SideTraits<S>;
    const PieceClassTable& pawn = IsPiece[T::Pawn];
    const PieceClassTable& knight = IsPiece[T::Knight];
    const PieceClassTable& bishop = IsPiece[T::Bishop];
    const PieceClassTable& rook = IsPiece[T::Rook];
    const PieceClassTable& queen = IsPiece[T::Queen];
    const PieceClassTable& king = IsPiece[T::King];
    int n = pawn[board[s + T::PawnAttackFrom1]] + pawn[board[s + T::PawnAttackFrom2]];
    n += knight[board[s - 21]] + knight[board[s - 19]] + knight[board[s - 8]] + knight[board[s + 12]] +
         knight[board[s + 21]] + knight[board[s + 19]] + knight[board[s + 8]] + knight[board[s - 12]];
    n += king[board[s - 11]] + king[board[s - 10]] + king[board[s - 9]] + king[board[s + 1]] +
         king[board[s + 11]] + king[board[s + 10]] + king[board[s + 9]] + king[board[s - 1]];
    for (int d : {-10, +1, +10, -1}) {
        int t = s + d;
        while (board[t] == Empty) t += d;
        n += rook[board[t]] + queen[board[t]];
    }
    for (int d : {-11, -9, +11, +9}) {
        int t = s + d;
        while (board[t] == Empty) t += d;
        n += bishop[board[t]] + queen[board[t]];
    }
    return static_cast<std::uint8_t>(n);
}

inline std::uint8_t TopAttackCount(const Board& board, int s) { return AttackCount<Side::Top>(board, s); }
inline std::uint8_t BottomAttackCount(const Board& board, int s) { return AttackCount<Side::Bottom>(board, s); }

// Square of side S's king on the board, or 0 when it has none.
template <Side S>
inline int FindKing(const Board& board) {
    for (int s = 21; s <= 98; ++s)
        if (board[s] == SideTraits<S>::King) return s;
    return 0;
}

// 1 when side S's king is attacked by the other side, or when it has no king.
template <Side S>
inline std::uint8_t KingInCheck(const Board& board) {
    const int k = FindKing<S>(board);
    if (k < 21) return 1;
    return AttackCount<Opposite(S)>(board, k) != 0 ? 1 : 0;
}

inline std::uint8_t TopKingInCheck(const Board& board) { return KingInCheck<Side::Top>(board); }
inline std::uint8_t BottomKingInCheck(const Board& board) { return KingInCheck<Side::Bottom>(board); }

}  // namespace tarvolen
