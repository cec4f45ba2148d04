// The two sides of the role-based board.  Every side-dependent routine exists
// once, templated on the side; this table holds what differs: piece codes, the
// pawn's direction and rows, and which codes are friend or foe.
#pragma once

#include "position/Position.h"

namespace tarvolen {

enum class Side : std::uint8_t { Top, Bottom };

constexpr Side Opposite(Side s) { return s == Side::Top ? Side::Bottom : Side::Top; }

template <Side S>
struct SideTraits;

template <>
struct SideTraits<Side::Top> {
    static constexpr PieceCode Pawn = TopPawn, Knight = TopKnight, Bishop = TopBishop, Rook = TopRook,
                               Queen = TopQueen, King = TopKing;
    static constexpr const PieceClassTable& Own = IsTopPiece;
    static constexpr const PieceClassTable& Enemy = IsBottomPiece;
    // Squares from which a pawn of this side attacks square s: s - 11, s - 9.
    static constexpr int PawnAttackFrom1 = -11, PawnAttackFrom2 = -9;
};

template <>
struct SideTraits<Side::Bottom> {
    static constexpr PieceCode Pawn = BottomPawn, Knight = BottomKnight, Bishop = BottomBishop,
                               Rook = BottomRook, Queen = BottomQueen, King = BottomKing;
    static constexpr const PieceClassTable& Own = IsBottomPiece;
    static constexpr const PieceClassTable& Enemy = IsTopPiece;
    static constexpr int PawnAttackFrom1 = +11, PawnAttackFrom2 = +9;
};

}  // namespace tarvolen
