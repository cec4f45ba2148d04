/*
 * Converts between real square names and the role-based board, whose reading depends on Flipped,
 * and turns the position by half a turn. ParseCoordinateMove and AppendSquareName are inverse
 * mappings. TurnPosition changes the board and Flipped together, so both mappings keep naming the
 * same real squares.
 */
#include "position/Orientation.h"

#include <utility>

namespace tarvolen {

MovePair ParseCoordinateMove(const Position& pos, std::string_view text) {
    auto ch = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
    int f1 = ch(0) - 'a', r1 = ch(1) - '1', f2 = ch(2) - 'a', r2 = ch(3) - '1';
    int from, to;
    // With Flipped 0, e2 gives column 4, row 6 and square 85; with Flipped 1 it gives column 3,
    // row 1 and square 34.
    if (pos.Flipped == 0) {
        from = f1 + 10 * (7 - r1);
        to = f2 + 10 * (7 - r2);
    } else {
        from = (7 - f1) + 10 * r1;
        to = (7 - f2) + 10 * r2;
    }
    return MovePair{static_cast<std::uint8_t>(from + 21), static_cast<std::uint8_t>(to + 21)};
}

bool IsCoordinateMoveText(std::string_view text) {
    if (text.size() < 4) return false;
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    return file(text[0]) && rank(text[1]) && file(text[2]) && rank(text[3]);
}

void TurnPosition(Position& pos) {
    // Rows 0..3 against rows 7..4: every square meets its partner 119 - s once.
    for (int row = 0; row <= 3; ++row) {
        for (int column = 0; column <= 7; ++column) {
            const int s = SquareAt(row, column);
            // Subtracting from 119 mirrors both row and column, so square 21 pairs with 98.
            const int t = 119 - s;
            const PieceCode oldS = pos.GameBoard[s];
            pos.GameBoard[s] = ColourSwap(pos.GameBoard[t]);
            pos.GameBoard[t] = ColourSwap(oldS);
        }
    }
    const std::uint8_t castle = pos.CastleRights[0];
    // The decimal digits are swapped because the roles are exchanged, so 21 becomes 12.
    pos.CastleRights[0] = static_cast<std::uint8_t>((castle % 10) * 10 + castle / 10);
    // The column is mirrored, and NoEnPassant (10) stays as it is.
    if (pos.EpFile[0] < 10) pos.EpFile[0] = static_cast<std::uint8_t>(7 - pos.EpFile[0]);
    std::swap(pos.TopInCheck[0], pos.BottomInCheck[0]);
    pos.Flipped = pos.Flipped == 0 ? 1 : 0;
}

void AppendSquareName(const Position& pos, Square s, char out[2]) {
    const int i = s - 21;
    const int column = i % 10, row = i / 10;
    if (pos.Flipped == 0) {
        out[0] = static_cast<char>('a' + column);
        out[1] = static_cast<char>('8' - row);
    } else {
        // Flipped 1 reverses both column and row, so square 34 names e2.
        out[0] = static_cast<char>('h' - column);
        out[1] = static_cast<char>('1' + row);
    }
}

}  // namespace tarvolen
