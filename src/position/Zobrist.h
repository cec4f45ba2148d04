// 64-bit position keys in the manner of Zobrist: one random number per man
// and square, per castling state, per en-passant column and for the side to
// move, combined by exclusive or, so that a move changes the key by the
// numbers of the squares it changes.  The numbers are those of the real
// colours and squares: a position has the same key whichever way the board
// is turned, and the key does not depend on any table's size.
#pragma once

#include <array>
#include <cstdint>

#include "position/Position.h"

namespace tarvolen {

namespace zobrist {

// The numbers come from a fixed generator (splitmix64), at compile time.
constexpr std::uint64_t Mix(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Real colour (0 White, 1 Black), kind 0..5 (pawn..king), real square
// 0..63 (a8 = 0 ... h1 = 63).
struct Numbers {
    std::array<std::array<std::array<std::uint64_t, 64>, 6>, 2> men{};
    std::array<std::uint64_t, 4> whiteCastle{};  // by the rights digit 0..3
    std::array<std::uint64_t, 4> blackCastle{};
    std::array<std::uint64_t, 8> enPassant{};    // by real file
    std::uint64_t blackToMove = 0;
};

constexpr Numbers MakeNumbers() {
    Numbers n;
    std::uint64_t state = 0x5441525630ULL;
    for (auto& colour : n.men)
        for (auto& kind : colour)
            for (auto& square : kind) square = Mix(state);
    for (auto& k : n.whiteCastle) k = Mix(state);
    for (auto& k : n.blackCastle) k = Mix(state);
    n.whiteCastle[0] = n.blackCastle[0] = 0;
    for (auto& k : n.enPassant) k = Mix(state);
    n.blackToMove = Mix(state);
    return n;
}

inline constexpr Numbers Real = MakeNumbers();

// The same numbers by the engine's own coordinates, for each orientation:
// [flipped][piece code][board cell] (0 for Empty and the border).
struct ByCell {
    std::array<std::array<std::array<std::uint64_t, BoardCells>, Border + 1>, 2> man{};
    // [flipped][CastleRights 0..33]
    std::array<std::array<std::uint64_t, 34>, 2> castle{};
    // [flipped][EpFile 0..10]
    std::array<std::array<std::uint64_t, NoEnPassant + 1>, 2> enPassant{};
    // [flipped][top side to move]
    std::array<std::array<std::uint64_t, 2>, 2> side{};
};

constexpr ByCell MakeByCell() {
    ByCell t;
    for (int flipped = 0; flipped < 2; ++flipped) {
        // The top side is Black when the board is not turned.
        const int topColour = flipped == 0 ? 1 : 0;
        for (int code = 1; code <= 16; ++code) {
            if (code > 6 && code < 11) continue;
            const int colour = code <= 6 ? topColour : 1 - topColour;
            const int kind = code <= 6 ? code - 1 : code - 11;
            for (int row = 0; row < 8; ++row)
                for (int column = 0; column < 8; ++column) {
                    const int real = flipped == 0 ? row * 8 + column : 63 - (row * 8 + column);
                    t.man[flipped][code][SquareAt(row, column)] = Real.men[colour][kind][real];
                }
        }
        for (int rights = 0; rights <= 33; ++rights) {
            const int top = rights / 10, bottom = rights % 10;
            if (top > 3 || bottom > 3) continue;
            const std::uint64_t topKey = topColour == 0 ? Real.whiteCastle[top] : Real.blackCastle[top];
            const std::uint64_t bottomKey = topColour == 0 ? Real.blackCastle[bottom] : Real.whiteCastle[bottom];
            t.castle[flipped][rights] = topKey ^ bottomKey;
        }
        for (int file = 0; file < 8; ++file) t.enPassant[flipped][file] = Real.enPassant[flipped == 0 ? file : 7 - file];
        t.side[flipped][1] = topColour == 1 ? Real.blackToMove : 0;
        t.side[flipped][0] = topColour == 1 ? 0 : Real.blackToMove;
    }
    return t;
}

inline constexpr ByCell Cells = MakeByCell();

}  // namespace zobrist

// The key of the men on a board.
inline std::uint64_t MenKey(const Board& board, std::uint8_t flipped) {
    std::uint64_t key = 0;
    const auto& man = zobrist::Cells.man[flipped];
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const Square s = SquareAt(row, column);
            key ^= man[board[s]][s];
        }
    return key;
}

// What a square adds to the men's key with this code on it.
inline std::uint64_t SquareKey(PieceCode code, Square square, std::uint8_t flipped) {
    return zobrist::Cells.man[flipped][code][square];
}

// The key of a position: its men's key, castling rights and en-passant
// column (of the engine's coordinates) and whether the top side is to move.
inline std::uint64_t PositionKey(std::uint64_t menKey, std::uint8_t flipped, bool topToMove, std::uint8_t castle,
                                 std::uint8_t ep) {
    return menKey ^ zobrist::Cells.castle[flipped][castle] ^ zobrist::Cells.enPassant[flipped][ep] ^
           zobrist::Cells.side[flipped][topToMove ? 1 : 0];
}

}  // namespace tarvolen
