// Sets of playing squares as 64-bit words: bit idx = 8 x row + column (row 0
// at the top, as on the internal board).  Walking a set from its lowest bit
// visits its squares in scan order, row by row and column by column.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvolen {

using SquareSet = std::uint64_t;

inline constexpr SquareSet ColumnA = 0x0101010101010101ULL;

constexpr SquareSet ColumnSet(int column) { return ColumnA << column; }
constexpr SquareSet RowSet(int row) { return SquareSet{0xFF} << (8 * row); }
constexpr SquareSet IdxBit(int idx) { return SquareSet{1} << idx; }

// The internal square of idx.
constexpr int SquareOfIdx(int idx) { return 21 + idx + 2 * (idx >> 3); }

// The first and the last square of a non-empty set in scan order.
inline int FirstIdx(SquareSet set) { return std::countr_zero(set); }
inline int LastIdx(SquareSet set) { return 63 - std::countl_zero(set); }

// The set without its first square.
constexpr SquareSet WithoutFirst(SquareSet set) { return set & (set - 1); }

// The first n squares of a set in scan order (all of them when it has fewer).
constexpr SquareSet FirstSquares(SquareSet set, int n) {
    SquareSet rest = set;
    for (int i = 0; i < n && rest != 0; ++i) rest = WithoutFirst(rest);
    return set & ~rest;
}

// Bits set in a byte.
inline constexpr std::array<std::uint8_t, 256> BitsInByte = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i) t[b] += static_cast<std::uint8_t>((b >> i) & 1);
    return t;
}();

namespace squareset {
inline constexpr SquareSet Pairs = 0x5555555555555555ULL, Quads = 0x3333333333333333ULL,
                           Bytes = 0x0F0F0F0F0F0F0F0FULL;
// Counts per 4-bit field (each at most 4).
constexpr SquareSet NibbleCounts(SquareSet x) {
    x = x - ((x >> 1) & Pairs);
    return (x & Quads) + ((x >> 2) & Quads);
}
// Counts per byte (each at most 8).
constexpr SquareSet ByteCounts(SquareSet x) {
    x = NibbleCounts(x);
    return (x + (x >> 4)) & Bytes;
}
// The sum of the bytes, when it stays below 256.
constexpr int SumOfBytes(SquareSet x) { return static_cast<int>((x * ColumnA) >> 56); }
}  // namespace squareset

// The number of squares in a set, without a population-count instruction
// (the portable build has none).
constexpr int SquareCount(SquareSet set) { return squareset::SumOfBytes(squareset::ByteCounts(set)); }

// The occupancy byte of a row and of a column (bit = row).
constexpr std::uint32_t RowByte(SquareSet set, int row) { return static_cast<std::uint32_t>((set >> (8 * row)) & 0xFF); }
constexpr std::uint32_t ColumnByte(SquareSet set, int column) {
    // Row r's bit lands on bit 56 + r; the products never overlap, so no carry.
    return static_cast<std::uint32_t>((((set >> column) & ColumnA) * 0x0102040810204080ULL) >> 56);
}

#if defined(__SSE2__)
// Two sets as the lanes of one register: a in the low lane, b in the high.
inline __m128i LanePair(SquareSet a, SquareSet b) {
    return _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<long long>(a)),
                              _mm_cvtsi64_si128(static_cast<long long>(b)));
}
#endif

}  // namespace tarvolen
