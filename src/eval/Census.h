// The census of a board: where each kind of man stands, how many of each
// there are, the material balance and the number of men.  The evaluation
// takes one at every call, before anything else: the lazy exit needs only
// the material and the number of men, the scan works from the sets.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "eval/SquareSets.h"
#include "position/BoardScan.h"
#include "position/PieceValues.h"
#include "position/Position.h"

namespace tarvolen {

// The men of a position by piece code: for each code the set of its squares
// as bits idx = 8 x row + column.  Walking a set from its lowest bit visits
// that kind's men in scan order (row by row, column by column).
using MenByCode = std::array<SquareSet, BottomKing + 1>;

struct Census {
    std::int16_t material = 0;  // sum of PieceValue over the playing squares, wrapped to 16 bits
    int men = 0;                // occupied playing squares, kings included
    MenByCode byCode;           // only the twelve codes of men are filled
    SquareSet topMen = 0, bottomMen = 0;  // each side's men, kings included
};

// Every playing square holds Empty or a man (what the census relies on).
inline bool HoldsOnlyMen(const Board& board) {
    for (int idx = 0; idx < 64; ++idx) {
        const PieceCode code = board[SquareOfIdx(idx)];
        if (!((code >= TopPawn && code <= TopKing) || (code >= Empty && code <= BottomKing))) return false;
    }
    return true;
}

// The plain census: every playing square in scan order.
inline void TakeCensusBySquares(const Board& board, Census& census) {
    assert(HoldsOnlyMen(board));
    for (int k = 0; k < 6; ++k) census.byCode[TopPawn + k] = census.byCode[BottomPawn + k] = 0;
    census.topMen = census.bottomMen = 0;
    std::int16_t material = 0;
    int men = 0;
    for (int idx = 0; idx < 64; ++idx) {
        const PieceCode code = board[SquareOfIdx(idx)];
        if (code == Empty) continue;
        material = static_cast<std::int16_t>(material + PieceValue[code]);
        ++men;
        census.byCode[code] |= IdxBit(idx);
        (IsTopPiece[code] ? census.topMen : census.bottomMen) |= IdxBit(idx);
    }
    census.material = material;
    census.men = men;
}

#if defined(__SSE2__)
namespace census {

// The codes a playing square can hold, in five bits:
//   top men    1..6   = 0 0 k k k   (pawn 001 .. king 110)
//   Empty      10     = 0 1 0 1 0
//   bottom men 11..15 = 0 1 k k k   (pawn 011 .. queen 111)
//   bottom king 16    = 1 0 0 0 0
// So bit 4 alone marks the bottom king, bit 3 the other bottom men (and
// Empty), neither of them a top man; the low three bits name the kind.
static_assert(TopPawn == 1 && TopKing == 6 && Empty == 10 && BottomPawn == 11 && BottomQueen == 15 &&
              BottomKing == 16);

// Bit j of every code byte of the 64 squares, as a set.  Two rows lie in one
// register; shifting left brings bit j of each byte to the byte's top bit,
// which the move mask gathers.  Doubling the bytes shifts them one more bit
// in place, from bit 4 down to bit 0.
struct Planes {
    std::uint64_t bit[5] = {};

    explicit Planes(const Board& board) {
        for (int pair = 0; pair < 4; ++pair) {
            const int shift = 16 * pair;
            const auto gather = [&](__m128i v, int j) {
                bit[j] |= static_cast<std::uint64_t>(_mm_movemask_epi8(v)) << shift;
            };
            // 16-bit lanes: a byte's top bits after the shift are its own
            // (the low byte's bits that move into the high byte land low).
            __m128i v = _mm_slli_epi16(boardscan::RowPair(board.data(), pair), 3);
            gather(v, 4);
            v = _mm_add_epi8(v, v);
            gather(v, 3);
            v = _mm_add_epi8(v, v);
            gather(v, 2);
            v = _mm_add_epi8(v, v);
            gather(v, 1);
            v = _mm_add_epi8(v, v);
            gather(v, 0);
        }
    }
};

// Bit counts of both 64-bit lanes, each into the low bits of its lane.
inline __m128i LaneCounts(__m128i v) {
    const __m128i pairs = _mm_set1_epi8(0x55), quads = _mm_set1_epi8(0x33), nibbles = _mm_set1_epi8(0x0F);
    v = _mm_sub_epi64(v, _mm_and_si128(_mm_srli_epi64(v, 1), pairs));
    v = _mm_add_epi64(_mm_and_si128(v, quads), _mm_and_si128(_mm_srli_epi64(v, 2), quads));
    v = _mm_and_si128(_mm_add_epi64(v, _mm_srli_epi64(v, 4)), nibbles);
    return _mm_sad_epu8(v, _mm_setzero_si128());
}

}  // namespace census

// The census from the board's bit planes: each kind's set is an AND of
// planes, the material the kinds' counts times their values.
inline void TakeCensusBySse2(const Board& board, Census& census) {
    assert(HoldsOnlyMen(board));
    const census::Planes planes(board);
    const std::uint64_t b0 = planes.bit[0], b1 = planes.bit[1], b2 = planes.bit[2];
    const std::uint64_t top = ~(planes.bit[3] | planes.bit[4]);
    const std::uint64_t bottom = planes.bit[3];
    // The eight patterns of the low three bits.
    const std::uint64_t l00 = ~b2 & ~b1, l01 = ~b2 & b1, l10 = b2 & ~b1, l11 = b2 & b1;
    const std::uint64_t k1 = l00 & b0, k2 = l01 & ~b0, k3 = l01 & b0, k4 = l10 & ~b0, k5 = l10 & b0,
                        k6 = l11 & ~b0, k7 = l11 & b0;
    MenByCode& m = census.byCode;
    m[TopPawn] = top & k1;
    m[TopKnight] = top & k2;
    m[TopBishop] = top & k3;
    m[TopRook] = top & k4;
    m[TopQueen] = top & k5;
    m[TopKing] = top & k6;
    m[BottomPawn] = bottom & k3;
    m[BottomKnight] = bottom & k4;
    m[BottomBishop] = bottom & k5;
    m[BottomRook] = bottom & k6;
    m[BottomQueen] = bottom & k7;
    m[BottomKing] = planes.bit[4];
    census.topMen = top;                                 // codes 1..6 exactly
    census.bottomMen = (bottom & ~k2) | planes.bit[4];  // bit 3 without Empty, and the king

    // Counts in 64-bit lanes: [top kind, bottom kind] for each kind.
    using namespace census;
    const __m128i pawns = LaneCounts(LanePair(m[TopPawn], m[BottomPawn]));
    const __m128i knights = LaneCounts(LanePair(m[TopKnight], m[BottomKnight]));
    const __m128i bishops = LaneCounts(LanePair(m[TopBishop], m[BottomBishop]));
    const __m128i rooks = LaneCounts(LanePair(m[TopRook], m[BottomRook]));
    const __m128i queens = LaneCounts(LanePair(m[TopQueen], m[BottomQueen]));
    const __m128i kings = LaneCounts(LanePair(m[TopKing], m[BottomKing]));
    // As 32-bit elements, then 16-bit ones (every count is at most 64):
    // [P, N, p, n, B, R, b, r] and [Q, K, q, k, 0 ...], upper case top.
    const __m128i pn = _mm_or_si128(pawns, _mm_slli_epi64(knights, 32));
    const __m128i br = _mm_or_si128(bishops, _mm_slli_epi64(rooks, 32));
    const __m128i qk = _mm_or_si128(queens, _mm_slli_epi64(kings, 32));
    const __m128i counts1 = _mm_packs_epi32(pn, br);
    const __m128i counts2 = _mm_packs_epi32(qk, _mm_setzero_si128());
    const auto v = [](PieceCode code) { return PieceValue[code]; };
    const __m128i values1 = _mm_setr_epi16(v(TopPawn), v(TopKnight), v(BottomPawn), v(BottomKnight), v(TopBishop),
                                           v(TopRook), v(BottomBishop), v(BottomRook));
    const __m128i values2 =
        _mm_setr_epi16(v(TopQueen), v(TopKing), v(BottomQueen), v(BottomKing), 0, 0, 0, 0);
    // Products summed in pairs, then the four 32-bit sums folded: at most
    // 64 men of 5000 each, far inside an int.
    __m128i sums = _mm_add_epi32(_mm_madd_epi16(counts1, values1), _mm_madd_epi16(counts2, values2));
    // The men: every count once.
    const __m128i ones = _mm_set1_epi16(1);
    __m128i men = _mm_add_epi32(_mm_madd_epi16(counts1, ones), _mm_madd_epi16(counts2, ones));
    // Fold material into lanes 0..1 and men into lanes 2..3, then both at once.
    const __m128i folded = _mm_add_epi32(_mm_unpacklo_epi64(sums, men), _mm_unpackhi_epi64(sums, men));
    const __m128i both = _mm_add_epi32(folded, _mm_srli_epi64(folded, 32));
    census.material = static_cast<std::int16_t>(_mm_cvtsi128_si32(both));
    census.men = _mm_cvtsi128_si32(_mm_unpackhi_epi64(both, both));
}
#endif

inline void TakeCensus(const Board& board, Census& census) {
#if defined(__SSE2__)
    TakeCensusBySse2(board, census);
#else
    TakeCensusBySquares(board, census);
#endif
}

}  // namespace tarvolen
