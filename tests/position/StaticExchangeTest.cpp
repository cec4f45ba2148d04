// The static exchange: what a capture nets once both sides have taken on
// its square with their cheapest men.
#include <gtest/gtest.h>

#include "position/PositionFixture.h"
#include "position/StaticExchange.h"

namespace tarvolen::testing {
namespace {

// The gain is in the engine's units, from the mover's side. The cases imply a pawn is 100, a
// knight 305, a rook 480, a queen 960 and a king 20000.
struct ExchangeCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    int gain;
};

class StaticExchangeCases : public ::testing::TestWithParam<ExchangeCase> {};

// StaticExchange is given GameBoard directly, and each case is checked on the board as set up and
// turned.
TEST_P(StaticExchangeCases, NetGainOfTheMover) {
    const ExchangeCase& c = GetParam();
    for (const std::uint8_t flipped : {0, 1}) {
        const auto pos = InOrientation(c.fen, flipped);
        EXPECT_EQ(StaticExchange(pos->GameBoard, SquareOf(flipped, c.from), SquareOf(flipped, c.to)), c.gain)
            << c.name << (flipped == 1 ? " (turned)" : "");
    }
}

// Three traces: Qxd5 wins the pawn (100) and loses the queen to exd5, giving 100 − 960 = −860. In
// RookBehindRook, Rxd5 (+100) is met by Rxd5 (−480) and then Rxd5 (+480). The king taking a
// defended queen is scored +960 − 20000.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaticExchangeCases,
    ::testing::Values(
        ExchangeCase{"UndefendedKnight", "4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1", "d5", 305},
        ExchangeCase{"PawnTakesDefendedKnight", "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 205},
        ExchangeCase{"QueenTakesDefendedPawn", "4k3/8/4p3/3p4/8/8/3Q4/4K3 w - - 0 1", "d2", "d5", -860},
        ExchangeCase{"RookBehindRookJoinsIn", "4k3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2", "d5", 100},
        ExchangeCase{"TwoRooksAgainstTwoLoseThePawnsWorth", "3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2", "d5", 100 - 480},
        ExchangeCase{"DefenderStopsWhenTakingLoses", "4k3/4r3/8/4n3/8/8/4R3/4RK2 w - - 0 1", "e2", "e5", 305 - 480 + 480},
        ExchangeCase{"BishopBehindPawnAddsItsWeight", "4k3/6p1/5n2/4P3/3B4/8/8/4K3 w - - 0 1", "e5", "f6", 305},
        ExchangeCase{"KingTakesOnlyAnUndefendedMan", "4k3/8/8/8/8/8/3qK3/8 w - - 0 1", "e2", "d2", 960},
        ExchangeCase{"KingMayNotTakeADefendedMan", "4k3/8/8/3r4/8/8/3qK3/8 w - - 0 1", "e2", "d2", -20000 + 960},
        ExchangeCase{"EnPassantTakesThePawnBeside", "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "d5", "e6", 100},
        ExchangeCase{"QuietMoveOntoAFreeSquare", "4k3/8/8/4p3/8/8/8/3NK3 w - - 0 1", "d1", "c3", 0},
        ExchangeCase{"QuietMoveIntoAPawnsReach", "4k3/8/8/8/4p3/8/8/2N1K3 w - - 0 1", "c1", "d3", -305},
        ExchangeCase{"BlackTakesToo", "4k3/8/8/3p4/4N3/5P2/8/4K3 b - - 0 1", "d5", "e4", 305 - 100}),
    [](const ::testing::TestParamInfo<ExchangeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvolen::testing
