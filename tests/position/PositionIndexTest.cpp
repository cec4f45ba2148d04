// The per-ply move lists and square backups are flat arrays; with assertions
// on, their accessors refuse a slot, square or ply outside its range (a wrong
// ply would otherwise land silently in a neighbouring slot's entry).
#include <gtest/gtest.h>

#include <memory>

#include "position/Position.h"

namespace tarvolen {
namespace {

// One ply's slots, and one ply's backup squares, lie side by side (a scan
// writes a list, and a backup is copied, in one stretch of memory).
TEST(PositionIndex, EachPlyLiesInOneStretch) {
    auto pos = std::make_unique<Position>();
    pos->Moves.from(3, 60) = 7;
    pos->Moves.to(4, 0) = 8;
    pos->backup(98, 60) = 9;
    EXPECT_EQ(pos->Moves.From[60 * MoveSlots + 3], 7);
    EXPECT_EQ(pos->Moves.To[4], 8);
    EXPECT_EQ(pos->SquareBackup[60 * BoardCells + 98], 9);
    EXPECT_EQ(&pos->Moves.from(1, 5), &pos->Moves.from(0, 5) + 1);
    EXPECT_EQ(&pos->backup(22, 5), &pos->backup(21, 5) + 1);
    EXPECT_EQ(pos->Moves.from(MoveSlots - 1, PlyCount - 1), pos->Moves.From.back());
    EXPECT_EQ(pos->backup(BoardCells - 1, PlyCount - 1), pos->SquareBackup.back());
}

#ifndef NDEBUG
TEST(PositionIndexDeathTest, OutOfRangeSlotSquareOrPlyAborts) {
    auto pos = std::make_unique<Position>();
    EXPECT_DEATH(pos->Moves.from(MoveSlots, 1), "slot < MoveSlots");
    EXPECT_DEATH(pos->Moves.to(-1, 1), "slot >= 0");
    EXPECT_DEATH(pos->Moves.promotion(0, PlyCount), "ply < PlyCount");
    EXPECT_DEATH(pos->backup(BoardCells, 0), "square < BoardCells");
    EXPECT_DEATH(pos->backup(21, -1), "ply >= 0");
}
#else
TEST(PositionIndexDeathTest, NeedsAssertions) { GTEST_SKIP() << "assertions are compiled out (NDEBUG)"; }
#endif

}  // namespace
}  // namespace tarvolen
