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

// How many bytes of a word of 0/1 bytes are 1 (at most 255 in all): the
// multiplication gathers their sum in the top byte (each lower byte holds a
// partial sum, which stays below 256 as well).
inline int ByteSum(std::uint64_t ones) { return static_cast<int>((ones * EachByte) >> 56); }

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
