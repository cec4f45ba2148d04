// Attack counts, king-in-check tests and the plausibility test of moves
// that come from outside the generator.
#include "position/Attacks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/PositionFixture.h"

namespace tarvolen {
namespace {

using testing::FromFen;
using testing::FromSquares;

TEST(AttackCount, InitialPositionSquare45) {
    auto pos = FromFen(testing::StartFen);
    EXPECT_EQ(TopAttackCount(pos->SearchBoard, 45), 2);  // top pawns on 34 and 36
    EXPECT_EQ(BottomAttackCount(pos->SearchBoard, 45), 0);
}

TEST(AttackCount, RookAndQueenOnOneFileCountTwice) {
    // Top rook on 21, top queen on 91, column 0 otherwise empty: square 71 is
    // seen by the queen from below and by the rook from above.
    auto pos = FromSquares({{21, TopRook}, {91, TopQueen}});
    EXPECT_EQ(TopAttackCount(pos->SearchBoard, 71), 2);
}

struct CountCase {
    const char* name;
    std::vector<std::pair<int, PieceCode>> pieces;
    int square;
    int top;
    int bottom;
};

class AttackCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(AttackCounts, SumOfAttackers) {
    const CountCase& c = GetParam();
    auto pos = FromSquares(c.pieces);
    EXPECT_EQ(TopAttackCount(pos->SearchBoard, c.square), c.top);
    EXPECT_EQ(BottomAttackCount(pos->SearchBoard, c.square), c.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttackCounts,
    ::testing::Values(
        // Top pawns capture toward higher squares (from s - 11, s - 9), bottom
        // pawns toward lower ones (from s + 11, s + 9); never straight ahead.
        CountCase{"PawnsOfBothSides", {{44, TopPawn}, {46, TopPawn}, {64, BottomPawn}, {66, BottomPawn}}, 55, 2, 2},
        CountCase{"PawnsDoNotAttackForward", {{45, TopPawn}, {65, BottomPawn}}, 55, 0, 0},
        CountCase{"KnightsFromAllEightJumps",
                  {{34, TopKnight}, {36, TopKnight}, {43, BottomKnight}, {47, BottomKnight}, {63, TopKnight},
                   {67, TopKnight}, {74, BottomKnight}, {76, BottomKnight}},
                  55, 4, 4},
        // A queen next to the square counts once, by its ray; the king by the
        // king lookups.
        CountCase{"AdjacentQueenCountsOnce", {{44, TopQueen}, {66, TopKing}}, 55, 2, 0},
        // The first piece on a ray blocks what stands behind it.
        CountCase{"BlockedRay", {{25, TopRook}, {45, BottomPawn}}, 55, 0, 0},
        CountCase{"BishopBehindQueen", {{33, TopBishop}, {44, TopQueen}}, 55, 1, 0},
        // A rook does not attack along a diagonal, nor a bishop along a file.
        CountCase{"WrongLineForThePiece", {{33, TopRook}, {25, TopBishop}, {85, BottomBishop}, {77, BottomRook}}, 55, 0, 0},
        CountCase{"EveryBottomKind",
                  {{64, BottomPawn}, {74, BottomKnight}, {22, BottomBishop}, {51, BottomRook}, {58, BottomQueen},
                   {45, BottomKing}},
                  55, 0, 6},
        // Rays stop at the frame without running off the board.
        CountCase{"CornerSquare", {{98, BottomRook}, {28, TopQueen}}, 21, 1, 0}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// Every pair of squares on one row, column or diagonal gets the step that
// leads from the first to the second.
TEST(LineStep, EveryAlignedPairGetsItsStep) {
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int from = SquareAt(row, column);
            for (const int step : {1, -1, 9, -9, 10, -10, 11, -11}) {
                for (int to = from + step; to > 20 && to < 99 && to % 10 != 0 && to % 10 != 9; to += step)
                    EXPECT_EQ(LineStep(to - from), step) << from << " -> " << to;
            }
        }
    }
    EXPECT_EQ(LineStep(0), 0);
    EXPECT_EQ(LineStep(12), 0);  // a knight's jump
    EXPECT_EQ(LineStep(21), 0);
    // Beyond seven steps no two cells share a line on the board.
    for (const int far : {80, -88, 90, 99, -110, 120, -120}) EXPECT_EQ(LineStep(far), 0) << far;
}

TEST(LineStep, DiagonalStepsAreTheNinesAndElevens) {
    for (int step = -11; step <= 11; ++step)
        EXPECT_EQ(IsDiagonalStep(step), step == 9 || step == -9 || step == 11 || step == -11) << step;
}

// One line's share of the attack count, and whether one man attacks a square.
struct LineCase {
    const char* name;
    std::vector<std::pair<int, PieceCode>> pieces;
    int square;
    int through;     // a square on the line walked
    int throughTop;  // SliderAttacksThrough<Top>
    int manAt;       // a man's square for ManAttacks of its side
    int manAttacks;
};

class LineAttacks : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineAttacks, OneLineAndOneMan) {
    const LineCase& c = GetParam();
    auto pos = FromSquares(c.pieces);
    const Board& b = pos->SearchBoard;
    EXPECT_EQ(SliderAttacksThrough<Side::Top>(b, c.square, c.through), c.throughTop);
    const int man = IsTopPiece[b[c.manAt]] != 0 ? ManAttacks<Side::Top>(b, c.manAt, c.square)
                                                : ManAttacks<Side::Bottom>(b, c.manAt, c.square);
    EXPECT_EQ(man, c.manAttacks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineAttacks,
    ::testing::Values(
        // The walk passes empty squares, the 'through' square included.
        LineCase{"RookBeyondAnEmptiedSquare", {{51, TopRook}, {58, BottomKing}}, 58, 54, 1, 51, 1},
        LineCase{"QueenOnADiagonal", {{22, TopQueen}, {88, BottomKing}}, 88, 55, 1, 22, 1},
        LineCase{"RookOnADiagonalDoesNotCount", {{22, TopRook}, {88, BottomKing}}, 88, 55, 0, 22, 0},
        LineCase{"BishopOnAFileDoesNotCount", {{25, TopBishop}, {85, BottomKing}}, 85, 55, 0, 25, 0},
        LineCase{"BlockedByAnyMan", {{51, TopRook}, {53, BottomPawn}, {58, BottomKing}}, 58, 54, 0, 51, 0},
        LineCase{"NotAlignedWalksNowhereUseful", {{51, TopRook}, {58, BottomKing}}, 58, 47, 0, 51, 1},
        // Pawns attack diagonally forward only: top pawns toward higher squares.
        LineCase{"TopPawnAttacksForward", {{44, TopPawn}, {55, BottomKing}}, 55, 44, 0, 44, 1},
        LineCase{"TopPawnDoesNotAttackBackward", {{66, TopPawn}, {55, BottomKing}}, 55, 66, 0, 66, 0},
        LineCase{"BottomPawnAttacksDownward", {{66, BottomPawn}, {55, TopKing}}, 55, 66, 0, 66, 1},
        LineCase{"KnightJump", {{34, BottomKnight}, {55, TopKing}}, 55, 34, 0, 34, 1},
        LineCase{"KnightTooFar", {{33, BottomKnight}, {55, TopKing}}, 55, 33, 0, 33, 0},
        LineCase{"KingNextToTheSquare", {{44, BottomKing}, {55, TopKing}}, 55, 44, 0, 44, 1}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// For every move of both sides, in both orientations, the check test after
// the move (MoveGivesCheck) agrees with the full count.  The positions are
// rich in en passant, promotions, discovered and double checks.
TEST(MoveChecks, AgreeWithTheFullCountAfterTheMove) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/4k3/8/2pP4/8/B7/8/4K3 w - c6 0 1",    // en passant checks through the pawn taken
        "4k3/8/8/3pP3/8/8/8/4R1K1 w - d6 0 1",   // ... through the capturing pawn's square
        "3r4/2P1k3/8/8/8/8/5p2/R3K1R1 w - - 0 1",  // promotions that check
        "4k3/8/4N3/8/8/8/8/4R1K1 w - - 0 1",     // discovered checks by the knight
        "k7/8/8/3B4/8/8/8/R3K3 w - - 0 1",
        "8/8/3k4/8/r2Pp2K/8/8/8 b - d3 0 1",     // both squares en passant empties
    };
    for (const char* fen : fens) {
        for (const std::uint8_t flipped : {0, 1}) {
            auto pos = testing::InOrientation(fen, flipped);
            for (const bool top : {true, false}) {
                const int enemyKing =
                    top ? FindKing<Side::Bottom>(pos->SearchBoard) : FindKing<Side::Top>(pos->SearchBoard);
                // Only a side whose enemy king stands unattacked is asked.
                if (top ? TopAttackCount(pos->SearchBoard, enemyKing) : BottomAttackCount(pos->SearchBoard, enemyKing))
                    continue;
                SavePosition(*pos, 1);
                const std::uint8_t last =
                    top ? GenerateTopMoves(*pos, OrderingHints{}, 1) : GenerateBottomMoves(*pos, OrderingHints{}, 1);
                ASSERT_NE(last, NoMoves) << fen;
                for (int i = 0; i <= last; ++i) {
                    const int from = pos->Moves.from(i, 1), to = pos->Moves.to(i, 1);
                    const Board& b = pos->SearchBoard;
                    MakeMove(*pos, static_cast<std::uint8_t>(i), 1);
                    const int full = (top ? TopAttackCount(b, enemyKing) : BottomAttackCount(b, enemyKing)) != 0;
                    const int after = top ? MoveGivesCheck<Side::Top>(b, enemyKing, from, to)
                                          : MoveGivesCheck<Side::Bottom>(b, enemyKing, from, to);
                    EXPECT_EQ(after, full) << fen << " " << from << "-" << to << " flipped " << int(flipped);
                    RestorePosition(*pos, 1);
                }
            }
        }
    }
}

TEST(KingInCheck, NoKingCountsAsCheck) {
    auto pos = FromSquares({{95, BottomKing}});
    EXPECT_EQ(TopKingInCheck(pos->SearchBoard), 1);
    EXPECT_EQ(BottomKingInCheck(pos->SearchBoard), 0);
}

TEST(KingInCheck, AttackedAndSafeKings) {
    auto pos = FromFen("4k3/8/8/8/8/8/8/4KR2 b - -");  // white rook f1 checks nothing
    EXPECT_EQ(TopKingInCheck(pos->SearchBoard), 0);
    auto check = FromFen("4k3/8/8/8/8/8/8/4R1K1 b - -");  // white rook e1 checks e8
    EXPECT_EQ(TopKingInCheck(check->SearchBoard), 1);
    EXPECT_EQ(BottomKingInCheck(check->SearchBoard), 0);
}

// ---------------------------------------------------------------------------
// Plausibility of a move

struct ValidCase {
    const char* name;
    std::vector<std::pair<int, PieceCode>> pieces;
    std::uint8_t flipped;
    int epFile;
    int from, to;
    int top, bottom;  // IsValidTopMove, IsValidBottomMove
};

class Plausibility : public ::testing::TestWithParam<ValidCase> {};

TEST_P(Plausibility, TopAndBottom) {
    const ValidCase& c = GetParam();
    auto pos = FromSquares(c.pieces);
    pos->Flipped = c.flipped;
    pos->CurrentPly = 3;
    pos->EpFile[3] = static_cast<std::uint8_t>(c.epFile);
    EXPECT_EQ(IsValidTopMove(*pos, c.from, c.to), c.top);
    EXPECT_EQ(IsValidBottomMove(*pos, c.from, c.to), c.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Plausibility,
    ::testing::Values(
        // Pieces and targets
        ValidCase{"FromEmpty", {{95, BottomKing}}, 0, 10, 45, 55, 0, 0},
        ValidCase{"OntoOwnPiece", {{22, TopKnight}, {43, TopPawn}}, 0, 10, 22, 43, 0, 0},
        ValidCase{"OntoEnemyPiece", {{22, TopKnight}, {43, BottomPawn}}, 0, 10, 22, 43, 1, 0},
        // Pawns
        ValidCase{"TopPush", {{35, TopPawn}}, 0, 10, 35, 45, 1, 0},
        ValidCase{"TopPushBlocked", {{35, TopPawn}, {45, BottomPawn}}, 0, 10, 35, 45, 0, 0},
        ValidCase{"TopDoubleStep", {{35, TopPawn}}, 0, 10, 35, 55, 1, 0},
        ValidCase{"TopDoubleStepJumpsNothing", {{35, TopPawn}, {45, TopKnight}}, 0, 10, 35, 55, 0, 0},
        ValidCase{"TopDoubleStepNotFromStart", {{45, TopPawn}}, 0, 10, 45, 65, 0, 0},
        ValidCase{"TopCapture", {{35, TopPawn}, {46, BottomKnight}}, 0, 10, 35, 46, 1, 0},
        ValidCase{"TopDiagonalToEmpty", {{35, TopPawn}}, 0, 10, 35, 44, 0, 0},
        ValidCase{"TopEnPassant", {{64, TopPawn}, {65, BottomPawn}}, 0, 4, 64, 75, 1, 0},
        ValidCase{"TopEnPassantWrongColumn", {{64, TopPawn}, {65, BottomPawn}}, 0, 2, 64, 75, 0, 0},
        ValidCase{"TopEnPassantWrongRow", {{54, TopPawn}}, 0, 4, 54, 65, 0, 0},
        ValidCase{"TopPawnBackward", {{55, TopPawn}}, 0, 10, 55, 45, 0, 0},
        ValidCase{"BottomPush", {{85, BottomPawn}}, 0, 10, 85, 75, 0, 1},
        ValidCase{"BottomDoubleStep", {{85, BottomPawn}}, 0, 10, 85, 65, 0, 1},
        ValidCase{"BottomDoubleStepBlocked", {{85, BottomPawn}, {65, TopPawn}}, 0, 10, 85, 65, 0, 0},
        ValidCase{"BottomCapture", {{85, BottomPawn}, {74, TopBishop}}, 0, 10, 85, 74, 0, 1},
        ValidCase{"BottomEnPassant", {{55, BottomPawn}, {56, TopPawn}}, 0, 5, 55, 46, 0, 1},
        ValidCase{"BottomEnPassantWrongRow", {{65, BottomPawn}}, 0, 5, 65, 56, 0, 0},
        // Knights
        ValidCase{"KnightJump", {{55, BottomKnight}}, 0, 10, 55, 36, 0, 1},
        ValidCase{"KnightNoJump", {{55, BottomKnight}}, 0, 10, 55, 45, 0, 0},
        // Sliders: the walk compares the first occupied square too
        ValidCase{"BishopOpenDiagonal", {{22, TopBishop}}, 0, 10, 22, 88, 1, 0},
        ValidCase{"BishopBlocked", {{22, TopBishop}, {44, BottomPawn}}, 0, 10, 22, 55, 0, 0},
        ValidCase{"BishopTakesBlocker", {{22, TopBishop}, {44, BottomPawn}}, 0, 10, 22, 44, 1, 0},
        ValidCase{"BishopBackward", {{88, BottomBishop}}, 0, 10, 88, 22, 0, 1},
        ValidCase{"BishopNotOnItsLine", {{22, TopBishop}}, 0, 10, 22, 32, 0, 0},
        ValidCase{"RookAlongRow", {{91, BottomRook}}, 0, 10, 91, 98, 0, 1},
        ValidCase{"RookDiagonal", {{91, BottomRook}}, 0, 10, 91, 82, 0, 0},
        ValidCase{"RookBlockedOnFile", {{21, TopRook}, {51, TopPawn}}, 0, 10, 21, 71, 0, 0},
        ValidCase{"QueenBothKinds", {{55, TopQueen}}, 0, 10, 55, 22, 1, 0},
        ValidCase{"QueenStraight", {{55, TopQueen}}, 0, 10, 55, 58, 1, 0},
        ValidCase{"QueenKnightLike", {{55, TopQueen}}, 0, 10, 55, 76, 0, 0},
        // Kings: two columns only from the home square, rights not examined
        ValidCase{"KingStep", {{25, TopKing}}, 0, 10, 25, 36, 1, 0},
        ValidCase{"TopKingCastlesWithoutRook", {{25, TopKing}}, 0, 10, 25, 27, 1, 0},
        ValidCase{"TopKingCastlesTurned", {{24, TopKing}}, 1, 10, 24, 22, 1, 0},
        ValidCase{"TopKingTwoColumnsOffHome", {{24, TopKing}}, 0, 10, 24, 26, 0, 0},
        ValidCase{"BottomKingCastles", {{95, BottomKing}}, 0, 10, 95, 93, 0, 1},
        ValidCase{"BottomKingCastlesTurned", {{94, BottomKing}}, 1, 10, 94, 96, 0, 1},
        ValidCase{"BottomKingOffHomeTurned", {{95, BottomKing}}, 1, 10, 95, 97, 0, 0},
        ValidCase{"KingThreeColumns", {{95, BottomKing}}, 0, 10, 95, 98, 0, 0}),
    [](const ::testing::TestParamInfo<ValidCase>& info) { return std::string(info.param.name); });

TEST(Plausibility, SquaresOutsideTheBoardAreRejected) {
    auto pos = FromSquares({{25, TopKing}});
    EXPECT_EQ(IsValidTopMove(*pos, 25, 200), 0);
    EXPECT_EQ(IsValidTopMove(*pos, 250, 25), 0);
}

}  // namespace
}  // namespace tarvolen
