// The strong search's picker helpers: the evasion filter turns away only
// illegal moves, and most of them.
#include "search/strong/MovePicker.h"

#include <gtest/gtest.h>

#include <string>

#include "position/MakeMove.h"
#include "position/PositionFixture.h"

namespace tarvolen::strong {
namespace {

using testing::FromFen;

// Every pseudo-legal move of the side to move at ply 1: (legal, let through).
struct Counts {
    int legal = 0;
    int passed = 0;
    int illegalTurnedAway = 0;
    int legalTurnedAway = 0;
};

template <Side S>
Counts Filter(Position& pos) {
    const int king = (pos.*SideTraits<S>::KingSquare)[1];
    const EvasionFilter<S> filter(pos.SearchBoard, king);
    PlySlots list(pos.Moves, 1);
    const int n = ScanMoves<S, ScanKind::AllMoves>(pos, list, 1);
    Counts c;
    for (int i = 0; i < n; ++i) {
        const int from = list.from(i), to = list.to(i);
        const bool passed = filter.MayEvade(pos.SearchBoard, from, to);
        list.promotion(i) = SideTraits<S>::DefaultPromotion;
        SavePosition(pos, 1);
        MakeMove(pos, static_cast<std::uint8_t>(i), 1);
        const bool legal = AttackedBy<Opposite(S)>(pos.SearchBoard, (pos.*SideTraits<S>::KingSquare)[2]) == 0;
        UnmakeMove(pos, static_cast<std::uint8_t>(i), 1);
        c.legal += legal;
        c.passed += passed;
        c.legalTurnedAway += legal && !passed;
        c.illegalTurnedAway += !legal && !passed;
    }
    return c;
}

TEST(EvasionFilter, TurnsAwayOnlyIllegalMoves) {
    struct Case {
        const char* fen;
        int legal;  // the evasions of the position
    };
    const Case cases[] = {
        {"4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1", 4},      // a bishop's check: the king steps aside
        {"4k3/8/8/8/1b6/8/8/R2QK2R w KQ - 0 1", 4},     // ... or the queen blocks on d2
        {"4k3/8/8/8/8/5n2/8/R3K2R w KQ - 0 1", 4},      // a knight's check: no block
        {"4k3/8/8/8/8/8/3p4/R3K2R w KQ - 0 1", 5},      // a pawn's check, taken by the king
        {"4k3/8/8/8/1b6/8/8/R3K1r1 w Q - 0 1", 2},      // double check: king moves only
        {"4k3/8/8/8/4r3/8/4B3/4K3 w - - 0 1", 4},       // a pinned bishop passes the filter, fails the move
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 9},       // en passant takes the checking pawn
    };
    for (const Case& c : cases) {
        auto pos = FromFen(c.fen);
        const bool whiteTop = pos->Flipped == 1;
        const bool top = (pos->SideToMove == 0) == whiteTop;
        const Counts got = top ? Filter<Side::Top>(*pos) : Filter<Side::Bottom>(*pos);
        EXPECT_EQ(got.legal, c.legal) << c.fen;
        EXPECT_EQ(got.legalTurnedAway, 0) << c.fen;
    }
}

TEST(EvasionFilter, LetsFewIllegalMovesThroughAgainstACheck) {
    // White's queen, rooks and knights could go anywhere; against the
    // rook's check on the e-file only blocks, the capture and king steps pass.
    auto pos = FromFen("4k3/8/8/8/4r3/8/1N4N1/R2QK2R w - - 0 1");
    const Counts got = Filter<Side::Bottom>(*pos);
    EXPECT_EQ(got.legalTurnedAway, 0);
    EXPECT_LE(got.passed, got.legal + 2);
    EXPECT_GE(got.illegalTurnedAway, 20);
}

}  // namespace
}  // namespace tarvolen::strong
