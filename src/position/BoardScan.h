// Visiting the occupied playing squares of a board in scan order (row by
// row, column by column) without looking at every empty one.  A row's eight
// cells lie next to each other in the mailbox, so they are read as one
// 64-bit word and the non-empty ones are picked out all at once.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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

// The top bit of every byte of 'cells' that is not Empty, the rest clear.
// (Each byte's low seven bits plus 0x7F carry into its top bit exactly when
// they are not all zero, and never into the next byte.)
inline std::uint64_t NonEmptyBytes(std::uint64_t cells) {
    const std::uint64_t t = cells ^ (EachByte * Empty);
    constexpr std::uint64_t low7 = EachByte * 0x7F;
    return (((t & low7) + low7) | t) & (EachByte * 0x80);
}

}  // namespace boardscan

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
