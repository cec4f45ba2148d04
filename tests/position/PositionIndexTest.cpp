// The per-ply move lists and square backups are flat arrays; with assertions
// on, their accessors refuse a slot, square or ply outside its range (a wrong
// ply would otherwise land silently in a neighbouring slot's entry).
#include <gtest/gtest.h>

#include <memory>

#include "position/Position.h"

namespace tarvolen {
namespace {

TEST(PositionIndex, NeighboursLieOnePlyApart) {
    auto pos = std::make_unique<Position>();
    pos->Moves.from(3, 60) = 7;
    pos->Moves.to(4, 0) = 8;
    pos->backup(98, 60) = 9;
    EXPECT_EQ(pos->Moves.From[3 * PlyCount + 60], 7);
    EXPECT_EQ(pos->Moves.To[4 * PlyCount], 8);
    EXPECT_EQ(pos->SquareBackup[98 * PlyCount + 60], 9);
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
