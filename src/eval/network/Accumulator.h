// The network's transformer sums ("accumulators") for a position, one per
// perspective by real colour, and the output computed from them.
//
// A position's sums are its bias plus the weights of every man on the
// board (Refresh); after a move they are the parent's plus the weights of
// the men the move put on squares and minus those it took off (Update).
// The men come from the engine's role-based board: a code and a cell,
// translated to real colour and square by the board's orientation, so that
// the sums are the same whichever way the board is turned.
#pragma once

#include <array>
#include <cstdint>

#include "eval/network/Network.h"
#include "position/Position.h"

namespace tarvolen::nnue {

struct alignas(64) Accumulator {
    // [perspective White, Black][hidden]
    std::array<std::array<std::int16_t, Hidden>, 2> values;
};

// A man on the engine's board: piece code and cell.
struct BoardMan {
    PieceCode code = Empty;
    Square cell = 0;
};

// The men a move takes off and puts on (at most two of each: a castling
// moves king and rook, a capture takes the victim and the mover's old
// square, en passant likewise).
struct ManChanges {
    std::uint8_t removed = 0;
    std::uint8_t added = 0;
    std::array<BoardMan, 2> remove{};
    std::array<BoardMan, 2> add{};
};

// The inputs of a man, from White's and from Black's perspective, on a
// board of orientation 'flipped' (Position::Flipped).
struct ManInputs {
    std::uint16_t white = 0;
    std::uint16_t black = 0;
};
inline ManInputs InputsOf(PieceCode code, Square cell, std::uint8_t flipped) {
    const int top = code < 10 ? 1 : 0;
    const int kind = (code < 10 ? code : code - 10) - 1;
    // The top side is Black on a board that is not turned.
    const int colour = (top == 1) == (flipped == 0) ? Black : White;
    const int index = RowOf(cell) * 8 + ColumnOf(cell);  // row 0 is rank 8 (not turned) or rank 1 (turned)
    // Real square, a1 = 0: not turned, row r column c is rank 8 - r, file c;
    // turned, rank r + 1 and file h - c.
    const int square = flipped == 0 ? index ^ 56 : index ^ 7;
    return ManInputs{static_cast<std::uint16_t>(FeatureIndex(White, colour, kind, square)),
                     static_cast<std::uint16_t>(FeatureIndex(Black, colour, kind, square))};
}

// The sums from scratch: bias plus the men on the 64 playing squares.
void Refresh(const Network& network, const Board& board, std::uint8_t flipped, Accumulator& accumulator);

// 'child' := 'parent' changed by 'changes' ('child' may be 'parent').
void Update(const Network& network, const Accumulator& parent, Accumulator& child, const ManChanges& changes,
            std::uint8_t flipped);

// The score in centipawns from the view of 'colourToMove' (White or Black):
// (sum clamp(stm, 0, QA) x output[0..255] + sum clamp(other, 0, QA) x
// output[256..511] + outputBias) x Scale / (QA x QB), the sums in int32
// (wrapping as the vector units do), the division truncating toward zero.
int Output(const Network& network, const Accumulator& accumulator, int colourToMove);

// Refresh and Output in one: the score of a board from scratch.
int EvaluateBoard(const Network& network, const Board& board, std::uint8_t flipped, int colourToMove);

}  // namespace tarvolen::nnue
