// The occupied-square walk against the plain double loop, and the position
// key (which adds up over the occupied squares only) against the sum over all
// 64 squares, on many random boards.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "position/BoardScan.h"
#include "position/Keys.h"
#include "position/Position.h"

namespace tarvolen::testing {
namespace {

// A board with the border all round and, on each playing square, a random
// piece code of either side or Empty (every code the board can hold there).
Board RandomBoard(std::uint32_t& seed, int emptyOneIn) {
    Board b;
    b.fill(Border);
    constexpr PieceCode codes[] = {TopPawn, TopKnight, TopBishop, TopRook, TopQueen, TopKing,
                                   BottomPawn, BottomKnight, BottomBishop, BottomRook, BottomQueen, BottomKing};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t r = seed >> 8;
            b[SquareAt(row, column)] = r % static_cast<std::uint32_t>(emptyOneIn) != 0 ? codes[(r / 64) % 12] : Empty;
        }
    return b;
}

// The key as the sum over every square, empty ones included.
HashKey ReferenceKey(const Position& pos, std::int32_t entries, std::uint8_t side, std::uint8_t castle,
                     std::uint8_t ep) {
    std::uint32_t lockSum = 0, indexSum = 0;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const PieceCode raw = pos.SearchBoard[SquareAt(row, column)];
            const std::uint32_t code = pos.Flipped == 0 ? raw : ColourSwap(raw);
            const int i = pos.Flipped == 0 ? 8 * row + column : 63 - (8 * row + column);
            lockSum += code * LockKeys[i];
            indexSum += code * IndexKeys[i];
        }
    if (pos.Flipped != 0) {
        if (ep < 8) ep = static_cast<std::uint8_t>(7 - ep);
        castle = static_cast<std::uint8_t>((castle % 10) * 10 + castle / 10);
        side = static_cast<std::uint8_t>(1 - side);
    }
    lockSum += side + castle + ep;
    indexSum += side + castle + ep;
    HashKey k;
    k.lock = static_cast<std::uint16_t>(lockSum % LockModulus);
    const std::uint32_t q = static_cast<std::uint32_t>(entries - entries / 4);
    k.check = static_cast<std::uint8_t>(((indexSum / q) + (lockSum / LockModulus)) % 255);
    k.key = indexSum % q;
    return k;
}

TEST(BoardScan, VisitsTheOccupiedSquaresInScanOrder) {
    std::uint32_t seed = 7;
    for (int trial = 0; trial < 2000; ++trial) {
        const Board b = RandomBoard(seed, 2 + trial % 5);
        std::vector<std::pair<int, int>> expected, seen;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (b[SquareAt(row, column)] != Empty) expected.emplace_back(row, column);
        ForEachOccupiedSquare(b, [&](int row, int column) { seen.emplace_back(row, column); });
        ASSERT_EQ(seen, expected) << "trial " << trial;
    }
    // The empty board and the full one.
    Board empty;
    empty.fill(Border);
    for (int s = 0; s < 64; ++s) empty[SquareAt(s / 8, s % 8)] = Empty;
    int visits = 0;
    ForEachOccupiedSquare(empty, [&](int, int) { ++visits; });
    EXPECT_EQ(visits, 0);
}

// The per-byte tests on a row word against the codes one by one: every
// code a playing square can hold, in every column, for each side's range
// and for single codes.
TEST(BoardScan, BytesInRangeMarksExactlyTheCodesInTheRange) {
    std::uint32_t seed = 3;
    const std::pair<PieceCode, PieceCode> ranges[] = {
        {TopPawn, TopKing}, {BottomPawn, BottomKing}, {TopPawn, TopPawn}, {BottomKing, BottomKing}, {1, Border}};
    for (int trial = 0; trial < 2000; ++trial) {
        const Board b = RandomBoard(seed, 1 + trial % 4);
        for (int row = 0; row < 8; ++row) {
            const std::uint64_t cells = boardscan::RowWord(b, row);
            for (const auto& [lowest, highest] : ranges) {
                const std::uint64_t marked = boardscan::BytesInRange(cells, lowest, highest);
                for (int column = 0; column < 8; ++column) {
                    const PieceCode code = b[SquareAt(row, column)];
                    const std::uint64_t bit = std::uint64_t{0x80} << (8 * column);
                    ASSERT_EQ((marked & bit) != 0, code >= lowest && code <= highest)
                        << "trial " << trial << " row " << row << " column " << column;
                }
                ASSERT_EQ(marked & ~(boardscan::EachByte * 0x80), 0u);
            }
        }
    }
}

// The bit sets against the squares one by one, for the word version, the
// version the engine uses (on x86-64 the 16-byte compares) and the count.
TEST(BoardScan, BoardSetsHoldTheOccupiedSquaresAndEachSidesPieces) {
    std::uint32_t seed = 5;
    for (int trial = 0; trial < 2000; ++trial) {
        const Board b = RandomBoard(seed, 1 + trial % 6);
        BoardSets expected;
        int count = 0;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                const PieceCode code = b[SquareAt(row, column)];
                const std::uint64_t bit = std::uint64_t{1} << (8 * row + column);
                if (code != Empty) {
                    expected.occupied |= bit;
                    ++count;
                }
                if (IsTopPiece[code] != 0) expected.top |= bit;
                if (IsBottomPiece[code] != 0) expected.bottom |= bit;
            }
        for (const BoardSets& sets : {BoardSetsByWords(b), BoardSetsOf(b)}) {
            ASSERT_EQ(sets.occupied, expected.occupied) << "trial " << trial;
            ASSERT_EQ(sets.top, expected.top) << "trial " << trial;
            ASSERT_EQ(sets.bottom, expected.bottom) << "trial " << trial;
        }
        ASSERT_EQ(CountBits(expected.occupied), count) << "trial " << trial;
    }
    EXPECT_EQ(CountBits(0), 0);
    EXPECT_EQ(CountBits(~std::uint64_t{0}), 64);
}

TEST(BoardScan, KeyEqualsTheSumOverEverySquare) {
    auto pos = std::make_unique<Position>();
    std::uint32_t seed = 11;
    for (int trial = 0; trial < 2000; ++trial) {
        pos->SearchBoard = RandomBoard(seed, 1 + trial % 4);
        pos->Flipped = static_cast<std::uint8_t>(trial % 2);
        const auto side = static_cast<std::uint8_t>((trial / 2) % 2);
        const auto castle = static_cast<std::uint8_t>((trial * 7) % 34);
        const auto ep = static_cast<std::uint8_t>(trial % 11);
        for (const std::int32_t entries : {1000000, 1000, 125000}) {
            const HashKey a = ComputeHashKey(*pos, entries, side, castle, ep);
            const HashKey b = ReferenceKey(*pos, entries, side, castle, ep);
            ASSERT_EQ(a.key, b.key) << "trial " << trial;
            ASSERT_EQ(a.lock, b.lock) << "trial " << trial;
            ASSERT_EQ(a.check, b.check) << "trial " << trial;
        }
    }
}

}  // namespace
}  // namespace tarvolen::testing
