// The two sides of the role-based board.  Every side-dependent routine exists
// once, templated on the side; this table holds what differs: piece codes, the
// pawn's direction and rows, the direction orders of the move generator, the
// castling geometry, and the sense of score comparisons.
#pragma once

#include <array>
#include <cstdint>

#include "position/Position.h"

namespace tarvolen {

enum class Side : std::uint8_t { Top, Bottom };

constexpr Side Opposite(Side s) { return s == Side::Top ? Side::Bottom : Side::Top; }

using Steps8 = std::array<int, 8>;
using Steps4 = std::array<int, 4>;

template <Side S>
struct SideTraits;

// The top side: the engine's pieces, moving toward higher square numbers.
template <>
struct SideTraits<Side::Top> {
    static constexpr PieceCode Pawn = TopPawn, Knight = TopKnight, Bishop = TopBishop, Rook = TopRook,
                               Queen = TopQueen, King = TopKing;
    static constexpr const PieceClassTable& Own = IsTopPiece;
    static constexpr const PieceClassTable& Enemy = IsBottomPiece;
    // Empty or enemy: where a knight, slider or king may go.
    static constexpr const PieceClassTable& Target = TopTarget;
    // The side's per-ply king square and check flag.
    static constexpr PlyArray<std::uint8_t> Position::*KingSquare = &Position::TopKingSquare;
    static constexpr PlyArray<std::uint8_t> Position::*InCheck = &Position::TopInCheck;
    // Squares from which a pawn of this side attacks square s: s - 11, s - 9.
    static constexpr int PawnAttackFrom1 = -11, PawnAttackFrom2 = -9;

    // Pawn geometry.  The generator tries the captures in the order listed;
    // the en-passant steps are named by the column they lead to.
    static constexpr int Forward = +10;
    static constexpr int DoubleStep = +20;
    static constexpr int CaptureFirst = +11, CaptureSecond = +9;
    static constexpr int EpTowardLowerColumn = +9, EpTowardHigherColumn = +11;
    static constexpr bool OnDoubleStepRow(int from) { return from < 39; }
    static constexpr bool OnEnPassantRow(int from) { return from >= 61 && from <= 68; }
    static constexpr bool OnPromotionRow(int to) { return to > 90; }
    static constexpr int PrePromotionFirst = 81, PrePromotionLast = 88;

    // Direction orders of the move generator.
    static constexpr Steps8 KnightSteps{+21, +19, +8, +12, -21, -19, -8, -12};
    static constexpr Steps4 BishopRays{+11, +9, -11, -9};
    static constexpr Steps4 RookRays{+10, +1, -10, -1};
    static constexpr Steps8 KingSteps{+1, -1, -11, -10, -9, +11, +10, +9};

    // Promotion codes: the default and the under-promotions appended after it.
    static constexpr PieceCode DefaultPromotion = TopQueen;
    static constexpr std::array<PieceCode, 3> UnderPromotions{TopKnight, TopRook, TopBishop};

    // Castling: the home row starts at CornerRow (its two corners are
    // CornerRow and CornerRow + 7); the side's rights are the tens digit of
    // CastleRights.
    static constexpr int CornerRow = 21;
    static constexpr int CastleDigitUnit = 10;
    static constexpr int KingHome(std::uint8_t flipped) { return flipped == 0 ? 25 : 24; }

    // Scores are from the top side's view: the top side prefers higher
    // scores, and a capture is better the lower its exchange score.
    static constexpr bool NoWorse(int a, int b) { return a >= b; }
    static constexpr bool BetterCapture(int a, int b) { return a < b; }
    static constexpr int GoodCaptureLimit = -80;
};

// The bottom side: the opponent's pieces, moving toward lower square numbers.
template <>
struct SideTraits<Side::Bottom> {
    static constexpr PieceCode Pawn = BottomPawn, Knight = BottomKnight, Bishop = BottomBishop,
                               Rook = BottomRook, Queen = BottomQueen, King = BottomKing;
    static constexpr const PieceClassTable& Own = IsBottomPiece;
    static constexpr const PieceClassTable& Enemy = IsTopPiece;
    static constexpr const PieceClassTable& Target = BottomTarget;
    static constexpr PlyArray<std::uint8_t> Position::*KingSquare = &Position::BottomKingSquare;
    static constexpr PlyArray<std::uint8_t> Position::*InCheck = &Position::BottomInCheck;
    static constexpr int PawnAttackFrom1 = +11, PawnAttackFrom2 = +9;

    static constexpr int Forward = -10;
    static constexpr int DoubleStep = -20;
    static constexpr int CaptureFirst = -11, CaptureSecond = -9;
    static constexpr int EpTowardLowerColumn = -11, EpTowardHigherColumn = -9;
    static constexpr bool OnDoubleStepRow(int from) { return from > 80; }
    static constexpr bool OnEnPassantRow(int from) { return from >= 51 && from <= 58; }
    static constexpr bool OnPromotionRow(int to) { return to < 29; }
    static constexpr int PrePromotionFirst = 31, PrePromotionLast = 38;

    static constexpr Steps8 KnightSteps{-21, -19, -8, -12, +21, +19, +8, +12};
    static constexpr Steps4 BishopRays{-11, -9, +11, +9};
    static constexpr Steps4 RookRays{-10, +1, +10, -1};
    static constexpr Steps8 KingSteps{-1, +1, +11, +10, +9, -11, -10, -9};

    static constexpr PieceCode DefaultPromotion = BottomQueen;
    static constexpr std::array<PieceCode, 3> UnderPromotions{BottomKnight, BottomRook, BottomBishop};

    static constexpr int CornerRow = 91;
    static constexpr int CastleDigitUnit = 1;
    static constexpr int KingHome(std::uint8_t flipped) { return flipped == 0 ? 95 : 94; }

    static constexpr bool NoWorse(int a, int b) { return a <= b; }
    static constexpr bool BetterCapture(int a, int b) { return a > b; }
    static constexpr int GoodCaptureLimit = +80;
};

// The side's castling digit (0 none, 1 king side, 2 queen side, 3 both).
template <Side S>
constexpr int CastleDigit(std::uint8_t castleRights) {
    return (castleRights / SideTraits<S>::CastleDigitUnit) % 10;
}

// The corners of the side's home row.  With the top side Black (Flipped 0)
// column 7 is the h-file; turned, column 0 is.
template <Side S>
constexpr int KingSideCorner(std::uint8_t flipped) {
    return SideTraits<S>::CornerRow + (flipped == 0 ? 7 : 0);
}
template <Side S>
constexpr int QueenSideCorner(std::uint8_t flipped) {
    return SideTraits<S>::CornerRow + (flipped == 0 ? 0 : 7);
}

}  // namespace tarvolen
