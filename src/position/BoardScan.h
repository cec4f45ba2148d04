// Visiting the occupied playing squares of a board in scan order (row by
// row, column by column) without looking at every empty one.  A row's eight
// cells lie next to each other in the mailbox, so they are read as one
// 64-bit word and the non-empty ones are picked out all at once.  The move
// scans go one step further and gather the whole board into bit sets (one
// bit per playing square, in scan order).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "position/Position.h"

namespace tarvolen {

namespace boardscan {

inline constexpr std::uint64_t EachByte = 0x0101010101010101ULL;

// The eight cells of a row, column c in byte c (on a little-endian machine).
inline std::uint64_t RowCells(const Board& b, int row) {
    std::uint64_t cells;
    std::memcpy(&cells, b.data() + SquareAt(row, 0), sizeof cells);
    return cells;
}

// The same, column c in byte c whatever the machine's byte order.
inline std::uint64_t RowWord(const Board& b, int row) {
    if constexpr (std::endian::native == std::endian::little) {
        return RowCells(b, row);
    } else {
        std::uint64_t cells = 0;
        for (int column = 7; column >= 0; --column) cells = (cells << 8) | b[SquareAt(row, column)];
        return cells;
    }
}

// The top bit of every byte of 'cells' that is not Empty, the rest clear.
// (Each byte's low seven bits plus 0x7F carry into its top bit exactly when
// they are not all zero, and never into the next byte.)
inline std::uint64_t NonEmptyBytes(std::uint64_t cells) {
    const std::uint64_t t = cells ^ (EachByte * Empty);
    constexpr std::uint64_t low7 = EachByte * 0x7F;
    return (((t & low7) + low7) | t) & (EachByte * 0x80);
}

// The top bit of every byte of 'cells' whose code lies in lowest..highest
// (1 <= lowest <= highest < 0x7F), the rest clear.  Adding 0x80 - lowest
// sets a byte's top bit exactly when the code is at least lowest, adding
// 0x7F - highest exactly when it is above highest; piece codes stay below
// 0x80, so no byte carries into the next.
inline std::uint64_t BytesInRange(std::uint64_t cells, PieceCode lowest, PieceCode highest) {
    constexpr std::uint64_t high = EachByte * 0x80;
    const std::uint64_t atLeastLowest = cells + EachByte * static_cast<std::uint64_t>(0x80 - lowest);
    const std::uint64_t aboveHighest = cells + EachByte * static_cast<std::uint64_t>(0x7F - highest);
    return atLeastLowest & ~aboveHighest & high;
}

// The top bits of the eight bytes of 'marks' (the rest clear) as one byte:
// byte c becomes bit c.
inline std::uint64_t GatherMarks(std::uint64_t marks) { return ((marks >> 7) * 0x0102040810204080ULL) >> 56; }

}  // namespace boardscan

// The occupied playing squares and each side's pieces as sets of 64 bits:
// bit 8 x row + column, so that the set bits come in scan order.
struct BoardSets {
    std::uint64_t occupied = 0;
    std::uint64_t top = 0;
    std::uint64_t bottom = 0;
};

// The sets from the row words, on any machine.
inline BoardSets BoardSetsByWords(const Board& b) {
    BoardSets sets;
    for (int row = 0; row < 8; ++row) {
        const std::uint64_t cells = boardscan::RowWord(b, row);
        const int shift = 8 * row;
        sets.occupied |= boardscan::GatherMarks(boardscan::NonEmptyBytes(cells)) << shift;
        sets.top |= boardscan::GatherMarks(boardscan::BytesInRange(cells, TopPawn, TopKing)) << shift;
        sets.bottom |= boardscan::GatherMarks(boardscan::BytesInRange(cells, BottomPawn, BottomKing)) << shift;
    }
    return sets;
}

#if defined(__SSE2__)
namespace boardscan {
// Rows 2 x pair and 2 x pair + 1 of a board (or of a ply's saved copy,
// laid out the same) in one register: the first row's eight cells in the
// low half, the second's in the high half.
inline __m128i RowPair(const std::uint8_t* cells, int pair) {
    const __m128i lower = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cells + SquareAt(2 * pair, 0)));
    const __m128i upper = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cells + SquareAt(2 * pair + 1, 0)));
    return _mm_unpacklo_epi64(lower, upper);
}
}  // namespace boardscan

// The same with the 16-byte compares every x86-64 processor has: two rows
// in one register, one comparison per class of codes, and the compare
// results' top bits collected sixteen at a time.
inline BoardSets BoardSetsBySse2(const Board& b) {
    const __m128i empty = _mm_set1_epi8(static_cast<char>(Empty));
    const __m128i belowTop = _mm_set1_epi8(static_cast<char>(TopPawn - 1));
    const __m128i aboveTop = _mm_set1_epi8(static_cast<char>(TopKing + 1));
    const __m128i belowBottom = _mm_set1_epi8(static_cast<char>(BottomPawn - 1));
    const __m128i aboveBottom = _mm_set1_epi8(static_cast<char>(BottomKing + 1));
    BoardSets sets;
    for (int pair = 0; pair < 4; ++pair) {
        const __m128i cells = boardscan::RowPair(b.data(), pair);
        const int shift = 16 * pair;
        const auto bits = [](__m128i marks) { return static_cast<std::uint64_t>(_mm_movemask_epi8(marks)); };
        sets.occupied |= (bits(_mm_cmpeq_epi8(cells, empty)) ^ 0xFFFF) << shift;
        sets.top |= bits(_mm_and_si128(_mm_cmpgt_epi8(cells, belowTop), _mm_cmplt_epi8(cells, aboveTop))) << shift;
        sets.bottom |= bits(_mm_and_si128(_mm_cmpgt_epi8(cells, belowBottom), _mm_cmplt_epi8(cells, aboveBottom)))
                       << shift;
    }
    return sets;
}
#endif

// The squares holding 'code', as a bit set like those above.
inline std::uint64_t SquaresHolding(const Board& b, PieceCode code) {
    std::uint64_t squares = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(code));
    for (int pair = 0; pair < 4; ++pair) {
        const __m128i cells = boardscan::RowPair(b.data(), pair);
        squares |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, wanted))) << (16 * pair);
    }
#else
    for (int row = 0; row < 8; ++row) {
        const std::uint64_t cells = boardscan::RowWord(b, row);
        squares |= boardscan::GatherMarks(boardscan::BytesInRange(cells, code, code)) << (8 * row);
    }
#endif
    return squares;
}

inline BoardSets BoardSetsOf(const Board& b) {
#if defined(__SSE2__)
    return BoardSetsBySse2(b);
#else
    return BoardSetsByWords(b);
#endif
}

// The number of set bits (std::popcount needs an instruction baseline x86-64
// lacks, and its stand-in is slower than this).
inline int CountBits(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((x * boardscan::EachByte) >> 56);
}

// Calls visit(row, column) for each playing square that is not Empty, in
// the order of the plain double loop over rows and columns.
template <typename Visit>
inline void ForEachOccupiedSquare(const Board& b, Visit&& visit) {
    if constexpr (std::endian::native == std::endian::little) {
        for (int row = 0; row < 8; ++row) {
            std::uint64_t bits = boardscan::NonEmptyBytes(boardscan::RowCells(b, row));
            while (bits != 0) {
                const int column = std::countr_zero(bits) >> 3;
                bits &= bits - 1;
                visit(row, column);
            }
        }
    } else {
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (b[SquareAt(row, column)] != Empty) visit(row, column);
    }
}

}  // namespace tarvolen
