// Constant tables of the static evaluation.
//
// The 64-entry tables are indexed by idx = 8 x row + column of the internal
// board (row 0 at the top) and written from the top side's point of view; the
// bottom side reads entry 63 - idx, the square seen with the board turned.
#pragma once

#include <array>
#include <cstdint>

#include "position/Position.h"

namespace tarvolen {

using SquareTable = std::array<std::int16_t, 64>;

// Rooks like the seventh row (row 6 for the top side) and the centre files.
inline constexpr SquareTable RookSquareTable{
    0, 0, 1, 2, 2, 1, 0, 0,  //
    0, 0, 1, 2, 2, 1, 0, 0,  //
    0, 0, 1, 2, 2, 1, 0, 0,  //
    0, 0, 1, 2, 2, 1, 0, 0,  //
    0, 0, 1, 2, 2, 1, 0, 0,  //
    1, 1, 2, 3, 3, 2, 1, 1,  //
    7, 7, 7, 7, 7, 7, 7, 7,  //
    0, 0, 1, 2, 2, 1, 0, 0,
};

// Bishops should leave the back row and prefer the long diagonals.
inline constexpr SquareTable BishopSquareTable{
    -4, -5, -6, -6, -6, -6, -5, -4,  //
    1,  2,  1,  0,  0,  1,  2,  1,   //
    0,  1,  2,  0,  0,  2,  1,  0,   //
    0,  0,  1,  0,  0,  1,  0,  0,   //
    0,  0,  1,  0,  0,  1,  0,  0,   //
    0,  1,  2,  0,  0,  2,  1,  0,   //
    1,  2,  1,  0,  0,  1,  2,  1,   //
    2,  1,  0,  0,  0,  0,  1,  2,
};

// Knights belong in the centre and forward, never on the rim of the back row.
inline constexpr SquareTable KnightSquareTable{
    -7, -4, -3, -2, -2, -3, -4, -7,  //
    0,  1,  2,  3,  3,  2,  1,  0,   //
    1,  2,  3,  4,  4,  3,  2,  1,   //
    2,  3,  4,  5,  5,  4,  3,  2,   //
    2,  3,  4,  5,  5,  4,  3,  2,   //
    3,  4,  5,  6,  6,  5,  4,  3,   //
    1,  2,  3,  4,  4,  3,  2,  1,   //
    -2, 1,  2,  3,  3,  2,  1,  -2,
};

// How close a column (or a row) lies to the middle of the board.
inline constexpr std::array<std::uint8_t, 8> CentreCloseness{0, 1, 2, 3, 3, 2, 1, 0};

// Colour of each square: 0 for idx 0 (square 21) and alternating.  Two
// bishops on equal entries run on the same diagonals' colour.
inline constexpr std::array<std::uint8_t, 64> SquareShade = [] {
    std::array<std::uint8_t, 64> t{};
    for (int idx = 0; idx < 64; ++idx) t[idx] = static_cast<std::uint8_t>((idx / 8 + idx % 8) % 2);
    return t;
}();

// A piece of either side (not Empty, not Border).
inline constexpr PieceClassTable IsAnyPiece = [] {
    PieceClassTable t{};
    for (int c = 1; c <= 6; ++c) t[c] = t[c + 10] = 1;
    return t;
}();

// Weights of the non-pawn material count.
inline constexpr int QueenUnits = 9, RookUnits = 5, BishopUnits = 3, KnightUnits = 3;

}  // namespace tarvolen
