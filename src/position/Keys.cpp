#include "position/Keys.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "position/BoardScan.h"

namespace tarvolen {

namespace {

constexpr std::uint32_t EmptyBoardSum(const std::array<std::uint32_t, 64>& keys) {
    std::uint32_t sum = 0;
    for (const std::uint32_t key : keys) sum += Empty * key;
    return sum;
}
constexpr std::uint32_t EmptyBoardLockSum = EmptyBoardSum(LockKeys);
constexpr std::uint32_t EmptyBoardIndexSum = EmptyBoardSum(IndexKeys);

// What the man on a square adds beyond an empty square: its code less
// Empty, read in the normal orientation (the sums wrap at 32 bits, which
// keeps the differences exact).  The turned board reads each square from
// the opposite corner with the colours exchanged.
template <bool Turned>
inline std::uint32_t Change(PieceCode code) {
    return static_cast<std::uint32_t>(Turned ? ColourSwap(code) : code) - Empty;
}
template <bool Turned>
constexpr int KeyIndex(int row, int column) {
    return Turned ? 63 - (8 * row + column) : 8 * row + column;
}

// Adds to the sums what a square's change from code 'before' to 'after'
// is worth.
template <bool Turned>
inline void AddChange(KeySums& sums, int row, int column, PieceCode before, PieceCode after) {
    const std::uint32_t change = Change<Turned>(after) - Change<Turned>(before);
    const int i = KeyIndex<Turned>(row, column);
    sums.lock += change * LockKeys[i];
    sums.index += change * IndexKeys[i];
}

template <bool Turned>
KeySums SumsOf(const Board& b) {
    KeySums sums{EmptyBoardLockSum, EmptyBoardIndexSum};
    ForEachOccupiedSquare(b, [&](int row, int column) {
        const std::uint32_t change = Change<Turned>(b[SquareAt(row, column)]);
        const int i = KeyIndex<Turned>(row, column);
        sums.lock += change * LockKeys[i];
        sums.index += change * IndexKeys[i];
    });
    return sums;
}

template <bool Turned>
KeySums Updated(KeySums sums, const std::uint8_t* before, const Board& after) {
#if defined(__SSE2__)
    // The squares that differ, as a bit set (bit 8 x row + column), two
    // rows at a time.
    std::uint64_t differ = 0;
    for (int pair = 0; pair < 4; ++pair) {
        const __m128i old = boardscan::RowPair(before, pair), now = boardscan::RowPair(after.data(), pair);
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(old, now)));
        differ |= static_cast<std::uint64_t>(same ^ 0xFFFFu) << (16 * pair);
    }
    for (; differ != 0; differ &= differ - 1) {
        const int bit = std::countr_zero(differ);
        const int row = bit >> 3, column = bit & 7;
        const int square = SquareAt(row, column);
        AddChange<Turned>(sums, row, column, before[square], after[square]);
    }
    return sums;
#else
    for (int row = 0; row < 8; ++row) {
        std::uint64_t old;
        std::memcpy(&old, before + SquareAt(row, 0), sizeof old);
        std::uint64_t differ = old ^ boardscan::RowCells(after, row);
        while (differ != 0) {
            const int column = std::countr_zero(differ) >> 3;
            differ &= ~(std::uint64_t{0xFF} << (8 * column));
            const int square = SquareAt(row, column);
            AddChange<Turned>(sums, row, column, before[square], after[square]);
        }
    }
    return sums;
#endif
}

}  // namespace

KeySums BoardKeySums(const Board& board, std::uint8_t flipped) {
    return flipped == 0 ? SumsOf<false>(board) : SumsOf<true>(board);
}

KeySums UpdatedKeySums(KeySums sums, const std::uint8_t* before, const Board& after, std::uint8_t flipped) {
    if constexpr (std::endian::native == std::endian::little)
        return flipped == 0 ? Updated<false>(sums, before, after) : Updated<true>(sums, before, after);
    else
        return BoardKeySums(after, flipped);
}

HashKey KeyFromSums(KeySums sums, std::int32_t hashEntries, std::uint8_t side, std::uint8_t castle, std::uint8_t ep,
                    std::uint8_t flipped) {
    if (flipped != 0) {
        // Side, castling and en passant in the normal orientation too.
        if (ep < 8) ep = static_cast<std::uint8_t>(7 - ep);
        castle = static_cast<std::uint8_t>((castle % 10) * 10 + castle / 10);
        side = static_cast<std::uint8_t>(1 - side);
    }
    const std::uint32_t extra = static_cast<std::uint32_t>(side) + castle + ep;
    const std::uint32_t lockSum = sums.lock + extra;
    const std::uint32_t indexSum = sums.index + extra;

    HashKey result;
    result.lock = static_cast<std::uint16_t>(lockSum % LockModulus);
    const std::int64_t q = static_cast<std::int64_t>(hashEntries) - hashEntries / 4;
    if (q <= 0) {
        // No table to index: only the lock and its share of the check byte.
        result.check = static_cast<std::uint8_t>((lockSum / LockModulus) % 255);
        return result;
    }
    const std::uint32_t primary = static_cast<std::uint32_t>(q);
    result.check = static_cast<std::uint8_t>(((indexSum / primary) + (lockSum / LockModulus)) % 255);
    result.key = indexSum % primary;
    return result;
}

HashKey ComputeHashKey(const Position& pos, std::int32_t hashEntries, std::uint8_t side, std::uint8_t castle,
                       std::uint8_t ep) {
    return KeyFromSums(BoardKeySums(pos.SearchBoard, pos.Flipped), hashEntries, side, castle, ep, pos.Flipped);
}

}  // namespace tarvolen
