// Mobility from square sets.  A set holds one bit per playing square,
// idx = 8 x row + column (row 0 at the top).
//
// A slider's mobility along a line (a row, a column or a diagonal) is, for
// each of its two rays, the empty squares it crosses plus the weight of the
// square that stops it: 2 for an enemy piece, 0 for an own piece or the edge
// of the board.  So the count depends only on the slider's place on the line
// and on the line's occupancy, which the tables below answer at once; the
// stoppers are then checked against the enemy's men.
#pragma once

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "eval/SquareSets.h"

namespace tarvolen::mobility {

// The eight squares of a line as the bits of a byte.  Rows: bit = column.
// Columns: bit = row.  Diagonals: bit = column, with the bits of columns the
// diagonal does not reach set, as if blocked by the edge.
struct LineEntry {
    std::uint8_t empties;   // empty squares on both rays
    std::uint8_t stoppers;  // the first occupied square of each ray (edge: none)
};
using LineTable = std::array<std::array<LineEntry, 256>, 8>;

inline constexpr LineTable Lines = [] {
    LineTable t{};
    for (int pos = 0; pos < 8; ++pos) {
        for (int occupied = 0; occupied < 256; ++occupied) {
            int empties = 0;
            int stoppers = 0;
            for (const int step : {+1, -1}) {
                int p = pos + step;
                while (p >= 0 && p <= 7 && ((occupied >> p) & 1) == 0) {
                    ++empties;
                    p += step;
                }
                if (p >= 0 && p <= 7) stoppers |= 1 << p;
            }
            t[pos][occupied] = LineEntry{static_cast<std::uint8_t>(empties), static_cast<std::uint8_t>(stoppers)};
        }
    }
    return t;
}();

// The squares of the two diagonals through each square: rising (row and
// column grow together, step +9 in idx) and falling (row grows as column
// shrinks, step +7), the square itself included; and the bits of the
// columns each diagonal does not reach.
struct Diagonals {
    std::array<std::uint64_t, 64> rising{}, falling{};
    std::array<std::uint8_t, 64> risingOff{}, fallingOff{};
};
inline constexpr Diagonals DiagonalSets = [] {
    Diagonals d;
    for (int idx = 0; idx < 64; ++idx) {
        const int row = idx / 8, column = idx % 8;
        std::uint8_t risingOn = 0, fallingOn = 0;
        for (int c = 0; c < 8; ++c) {
            const int rr = row + (c - column);  // rising diagonal
            if (rr >= 0 && rr <= 7) {
                d.rising[idx] |= std::uint64_t{1} << (8 * rr + c);
                risingOn = static_cast<std::uint8_t>(risingOn | (1 << c));
            }
            const int fr = row - (c - column);  // falling diagonal
            if (fr >= 0 && fr <= 7) {
                d.falling[idx] |= std::uint64_t{1} << (8 * fr + c);
                fallingOn = static_cast<std::uint8_t>(fallingOn | (1 << c));
            }
        }
        d.risingOff[idx] = static_cast<std::uint8_t>(~risingOn);
        d.fallingOff[idx] = static_cast<std::uint8_t>(~fallingOn);
    }
    return d;
}();

// The places next to each place on a line.
inline constexpr std::array<std::uint8_t, 8> Beside = [] {
    std::array<std::uint8_t, 8> t{};
    for (int pos = 0; pos < 8; ++pos)
        t[pos] = static_cast<std::uint8_t>(((pos > 0 ? 1 << (pos - 1) : 0) | (pos < 7 ? 1 << (pos + 1) : 0)) & 0xFF);
    return t;
}();

// The occupancy byte of a diagonal, its bits by column.
inline std::uint32_t DiagonalByte(std::uint64_t set, std::uint64_t diagonal) {
    // A diagonal has one square per column: adding its eight row shifts puts
    // each square's bit on its column's bit of the top byte, without overlap.
    return static_cast<std::uint32_t>(((set & diagonal) * ColumnA) >> 56);
}

// Mobility along one line for a slider at place pos: the line's occupancy
// (with the unreachable columns set) and the enemy's men on it.
inline int LineMobility(int pos, std::uint32_t occupied, std::uint32_t enemy) {
    const LineEntry e = Lines[pos][occupied];
    return e.empties + 2 * BitsInByte[e.stoppers & enemy];
}

inline int RookMobility(int idx, std::uint64_t occupied, std::uint64_t enemy) {
    const int row = idx >> 3, column = idx & 7;
    return LineMobility(column, RowByte(occupied, row), RowByte(enemy, row)) +
           LineMobility(row, ColumnByte(occupied, column), ColumnByte(enemy, column));
}

// Both diagonals; also counts the men on the four diagonal neighbours, which
// hem the bishop in (the edge does not).
inline int BishopMobility(int idx, std::uint64_t occupied, std::uint64_t enemy, int& neighbours) {
    const int column = idx & 7;
    const std::uint64_t rising = DiagonalSets.rising[idx], falling = DiagonalSets.falling[idx];
    const std::uint32_t risingMen = DiagonalByte(occupied, rising), fallingMen = DiagonalByte(occupied, falling);
    const std::uint32_t beside = Beside[column];
    neighbours = BitsInByte[risingMen & beside] + BitsInByte[fallingMen & beside];
    return LineMobility(column, risingMen | DiagonalSets.risingOff[idx], DiagonalByte(enemy, rising)) +
           LineMobility(column, fallingMen | DiagonalSets.fallingOff[idx], DiagonalByte(enemy, falling));
}

// The squares a knight on each square jumps to.
inline constexpr std::array<SquareSet, 64> KnightTargets = [] {
    std::array<SquareSet, 64> t{};
    constexpr int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int idx = 0; idx < 64; ++idx)
        for (const auto& j : jumps) {
            const int row = idx / 8 + j[0], column = idx % 8 + j[1];
            if (row >= 0 && row <= 7 && column >= 0 && column <= 7) t[idx] |= SquareSet{1} << (8 * row + column);
        }
    return t;
}();

// A knight's mobility: half of its targets' weights (empty 1, enemy 2, own
// or off the board 0), rounded down for each knight.
inline int KnightMobility(int idx, SquareSet empty, SquareSet enemy) {
    using namespace squareset;
    const SquareSet targets = KnightTargets[idx];
    // A knight reaches at most two squares of a row: a nibble holds at most
    // 2 + 2 x 2, a byte at most 12, the whole at most 24.
    const SquareSet weights = NibbleCounts(targets & empty) + 2 * NibbleCounts(targets & enemy);
    return SumOfBytes((weights & Bytes) + ((weights >> 4) & Bytes)) / 2;
}

// The pawns' mobility: a step forward onto an empty square 1, a capture of
// an enemy man 2 (each pawn for each of its captures).  The top side's pawns
// move toward higher rows, the bottom side's toward lower ones; a pawn on the
// last row or the edge column looks at the border, worth nothing.
template <bool TopSide>
int PawnMobility(SquareSet pawns, SquareSet empty, SquareSet enemy) {
    const SquareSet notA = ~ColumnSet(0), notH = ~ColumnSet(7);
    const SquareSet steps = TopSide ? (pawns << 8) & empty : (pawns >> 8) & empty;
    const SquareSet towardH = TopSide ? ((pawns & notH) << 9) & enemy : ((pawns & notH) >> 7) & enemy;
    const SquareSet towardA = TopSide ? ((pawns & notA) << 7) & enemy : ((pawns & notA) >> 9) & enemy;
    using namespace squareset;
    // Per byte: steps at most 8, captures at most 16, so the weighted sum
    // stays below 41; summed in 16-bit lanes it cannot overflow.
    const SquareSet captures = NibbleCounts(towardH) + NibbleCounts(towardA);
    const SquareSet sum = ByteCounts(steps) + 2 * ((captures & Bytes) + ((captures >> 4) & Bytes));
    const SquareSet pairs = (sum & 0x00FF00FF00FF00FFULL) + ((sum >> 8) & 0x00FF00FF00FF00FFULL);
    return static_cast<int>((pairs * 0x0001000100010001ULL) >> 48);
}

// Both sides' pawn mobility at once, top minus bottom (each side's pawns,
// with the other side's men as the ones they capture).
inline int PawnMobilityBalance(SquareSet topPawns, SquareSet bottomPawns, SquareSet empty, SquareSet topMen,
                               SquareSet bottomMen) {
#if defined(__SSE2__)
    const SquareSet notA = ~ColumnSet(0), notH = ~ColumnSet(7);
    // The three kinds of move as two-lane registers, [top, bottom].
    const __m128i steps = LanePair((topPawns << 8) & empty, (bottomPawns >> 8) & empty);
    const __m128i towardH = LanePair(((topPawns & notH) << 9) & bottomMen, ((bottomPawns & notH) >> 7) & topMen);
    const __m128i towardA = LanePair(((topPawns & notA) << 7) & bottomMen, ((bottomPawns & notA) >> 9) & topMen);
    const __m128i pairs = _mm_set1_epi8(0x55), quads = _mm_set1_epi8(0x33), nibbles = _mm_set1_epi8(0x0F);
    const auto nibbleCounts = [&](__m128i v) {
        v = _mm_sub_epi64(v, _mm_and_si128(_mm_srli_epi64(v, 1), pairs));
        return _mm_add_epi64(_mm_and_si128(v, quads), _mm_and_si128(_mm_srli_epi64(v, 2), quads));
    };
    const auto byteSums = [&](__m128i v) {
        return _mm_add_epi64(_mm_and_si128(v, nibbles), _mm_and_si128(_mm_srli_epi64(v, 4), nibbles));
    };
    // Per byte: steps at most 8, captures at most 16, so the weighted sum
    // stays below 41; psadbw adds each lane's bytes.
    const __m128i captures = byteSums(_mm_add_epi64(nibbleCounts(towardH), nibbleCounts(towardA)));
    const __m128i weights = _mm_add_epi64(byteSums(nibbleCounts(steps)), _mm_add_epi64(captures, captures));
    const __m128i sums = _mm_sad_epu8(weights, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) - _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
#else
    return PawnMobility<true>(topPawns, empty, bottomMen) - PawnMobility<false>(bottomPawns, empty, topMen);
#endif
}

}  // namespace tarvolen::mobility
