// The consistency checks of the position model: consistent positions pass,
// each kind of fault is named, the checks hold along every line of a few
// move trees, and the assertions abort (or vanish under NDEBUG).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "position/Attacks.h"
#include "position/Consistency.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/PositionFixture.h"

namespace tarvolen {
namespace {

using testing::FromFen;
using testing::InOrientation;
using testing::StartFen;

constexpr std::string_view KingsOnly = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
// Black (the top side) is in check from the rook on e1.
constexpr std::string_view TopInCheckFen = "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1";
// White (the bottom side) is in check from the bishop on b4.
constexpr std::string_view BottomInCheckFen = "rnbqk1nr/pppp1ppp/8/4p3/1b6/3P4/PPP1PPPP/RNBQKBNR w KQkq - 1 3";
constexpr std::string_view EnPassantFen = "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3";

// The position of the FEN (Flipped 0, ply 1 prepared as before a search),
// broken by 'change', and the three checks' expected texts ("" consistent).
// The search checks look at 'ply'; the game check at ply 0.
struct FaultCase {
    const char* name;
    std::string_view fen;
    std::function<void(Position&)> change;
    int ply;
    std::string board;     // SearchBoardFault
    std::string position;  // SearchPositionFault
    std::string game;      // GamePositionFault
};

void NoChange(Position&) {}

const FaultCase FaultCases[] = {
    // Consistent.
    {"Start", StartFen, NoChange, 1, "", "", ""},
    {"StartAtPlyZero", StartFen, NoChange, 0, "", "", ""},
    {"TopInCheck", TopInCheckFen, NoChange, 1, "", "", ""},
    {"BottomInCheck", BottomInCheckFen, NoChange, 1, "", "", ""},
    {"EnPassantColumn", EnPassantFen, NoChange, 1, "", "", ""},
    {"TwoQueensSixteenMen", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBQR w KQkq - 0 1", NoChange, 1, "", "",
     ""},

    // The frame and the squares.
    {"FrameCellEmpty", StartFen, [](Position& p) { p.SearchBoard[0] = Empty; }, 1,
     "SearchBoard frame cell 0 holds 10, not Border", "SearchBoard frame cell 0 holds 10, not Border", ""},
    {"FrameCellOfARowEnd", StartFen, [](Position& p) { p.SearchBoard[39] = TopPawn; }, 1,
     "SearchBoard frame cell 39 holds 1, not Border", "SearchBoard frame cell 39 holds 1, not Border", ""},
    {"LastFrameCell", StartFen, [](Position& p) { p.SearchBoard[120] = 0; }, 1,
     "SearchBoard frame cell 120 holds 0, not Border", "SearchBoard frame cell 120 holds 0, not Border", ""},
    {"InvalidCode", StartFen, [](Position& p) { p.SearchBoard[55] = 7; }, 1,
     "SearchBoard square 55 holds invalid code 7", "SearchBoard square 55 holds invalid code 7", ""},
    {"BorderOnAPlayingSquare", StartFen, [](Position& p) { p.SearchBoard[98] = Border; }, 1,
     "SearchBoard square 98 holds invalid code 18", "SearchBoard square 98 holds invalid code 18", ""},

    // Men and kings.
    {"SeventeenTopMen", StartFen, [](Position& p) { p.SearchBoard[55] = TopKnight; }, 1,
     "SearchBoard has 17 top men", "SearchBoard has 17 top men", ""},
    {"SeventeenBottomMen", StartFen, [](Position& p) { p.SearchBoard[55] = BottomPawn; }, 1,
     "SearchBoard has 17 bottom men", "SearchBoard has 17 bottom men", ""},
    {"TwoTopKings", KingsOnly, [](Position& p) { p.SearchBoard[55] = TopKing; }, 1, "SearchBoard has 2 top kings",
     "SearchBoard has 2 top kings", ""},
    {"TwoBottomKings", KingsOnly, [](Position& p) { p.SearchBoard[55] = BottomKing; }, 1,
     "SearchBoard has 2 bottom kings", "SearchBoard has 2 bottom kings", ""},
    // A board without a king is allowed to the primitives, not to a search.
    {"NoTopKing", KingsOnly, [](Position& p) { p.SearchBoard[25] = Empty; }, 1, "", "SearchBoard has 0 top kings",
     ""},
    {"NoBottomKing", KingsOnly, [](Position& p) { p.SearchBoard[95] = Empty; }, 1, "",
     "SearchBoard has 0 bottom kings", ""},

    // The king squares of the ply.
    {"TopKingSquareStale", StartFen, [](Position& p) { p.TopKingSquare[1] = 24; }, 1, "",
     "TopKingSquare[1] is 24, not the top king's square", ""},
    {"BottomKingSquareUnset", StartFen, [](Position& p) { p.BottomKingSquare[1] = 0; }, 1, "",
     "BottomKingSquare[1] is 0, not the bottom king's square", ""},
    {"KingSquareOnTheFrame", KingsOnly, [](Position& p) { p.TopKingSquare[1] = 20; }, 1, "",
     "TopKingSquare[1] is 20, not the top king's square", ""},
    // Only the examined ply's squares count.
    {"OtherPlyKingSquare", StartFen, [](Position& p) { p.TopKingSquare[7] = 0; }, 1, "", "", ""},

    // Castling rights and en passant.
    {"TopCastleDigit", StartFen, [](Position& p) { p.CastleRights[1] = 43; }, 1,
     "CastleRights[1] is 43, a digit above 3", "CastleRights[1] is 43, a digit above 3", ""},
    {"BottomCastleDigit", StartFen, [](Position& p) { p.CastleRights[1] = 34; }, 1,
     "CastleRights[1] is 34, a digit above 3", "CastleRights[1] is 34, a digit above 3", ""},
    {"CastleRightsAtPlyZero", StartFen, [](Position& p) { p.CastleRights[0] = 100; }, 0,
     "CastleRights[0] is 100, a digit above 3", "CastleRights[0] is 100, a digit above 3",
     "CastleRights[0] is 100, a digit above 3"},
    {"EpColumnEight", StartFen, [](Position& p) { p.EpFile[1] = 8; }, 1, "EpFile[1] is 8, not 0..7 or 10",
     "EpFile[1] is 8, not 0..7 or 10", ""},
    {"EpColumnNine", StartFen, [](Position& p) { p.EpFile[1] = 9; }, 1, "EpFile[1] is 9, not 0..7 or 10",
     "EpFile[1] is 9, not 0..7 or 10", ""},
    {"PlyPastTheEnd", StartFen, NoChange, PlyCount, "ply 61 is outside 0..60", "ply 61 is outside 0..60", ""},
    {"NegativePly", StartFen, NoChange, -1, "ply -1 is outside 0..60", "ply -1 is outside 0..60", ""},

    // The game position.
    {"GameFrame", StartFen, [](Position& p) { p.GameBoard[110] = Empty; }, 1, "", "",
     "GameBoard frame cell 110 holds 10, not Border"},
    {"GameWithoutKing", KingsOnly, [](Position& p) { p.GameBoard[95] = Empty; }, 1, "", "",
     "GameBoard has 0 bottom kings"},
    {"GameEpColumn", StartFen, [](Position& p) { p.EpFile[0] = 11; }, 1, "", "", "EpFile[0] is 11, not 0..7 or 10"},
    {"TopCheckMissed", TopInCheckFen, [](Position& p) { p.TopInCheck[0] = 0; }, 1, "", "",
     "TopInCheck[0] is 0 but the king is attacked"},
    {"TopCheckInvented", StartFen, [](Position& p) { p.TopInCheck[0] = 1; }, 1, "", "",
     "TopInCheck[0] is 1 but the king is not attacked"},
    {"BottomCheckMissed", BottomInCheckFen, [](Position& p) { p.BottomInCheck[0] = 0; }, 1, "", "",
     "BottomInCheck[0] is 0 but the king is attacked"},
    // At ply 0 the flag is 0 or 1, not an attacker count.
    {"BottomCheckAsACount", BottomInCheckFen, [](Position& p) { p.BottomInCheck[0] = 2; }, 1, "", "",
     "BottomInCheck[0] is 2 but the king is attacked"},
    // The search's in-check entries are not examined.
    {"SearchCheckCount", StartFen, [](Position& p) { p.TopInCheck[1] = 3; }, 1, "", "", ""},
};

class ConsistencyFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ConsistencyFaults, FirstFaultIsNamed) {
    const FaultCase& c = GetParam();
    auto pos = FromFen(c.fen);
    c.change(*pos);
    EXPECT_EQ(SearchBoardFault(*pos, c.ply), c.board);
    EXPECT_EQ(SearchPositionFault(*pos, c.ply), c.position);
    EXPECT_EQ(GamePositionFault(*pos), c.game);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsistencyFaults, ::testing::ValuesIn(FaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Walks every move path of 'depth' plies, making and taking back each move
// (alternately by UnmakeMove and RestorePosition), and checks the search
// position after each.  Counts the positions checked; keeps the first fault.
struct Walk {
    explicit Walk(Position& p) : pos(p) {}

    Position& pos;
    const OrderingHints hints;
    int checked = 0;
    std::string firstFault;

    void check(int ply, const char* when) {
        ++checked;
        const std::string fault = SearchPositionFault(pos, ply);
        if (!fault.empty() && firstFault.empty()) firstFault = std::string(when) + ": " + fault;
    }

    template <Side S>
    void from(int ply, int depth) {
        using T = SideTraits<S>;
        constexpr Side O = Opposite(S);
        // The castling gate reads whether the mover stands in check.
        (pos.*T::InCheck)[ply] = AttackCount<O>(pos.SearchBoard, (pos.*T::KingSquare)[ply]);
        SavePosition(pos, static_cast<std::uint8_t>(ply));
        const std::uint8_t last = GenerateMoves<S>(pos, hints, static_cast<std::uint8_t>(ply));
        if (last == NoMoves) return;
        for (int slot = 0; slot <= last; ++slot) {
            MakeMove(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
            check(ply + 1, "after a make");
            const bool legal = AttackCount<O>(pos.SearchBoard, (pos.*T::KingSquare)[ply + 1]) == 0;
            if (legal && depth > 1) from<O>(ply + 1, depth - 1);
            if (slot % 2 == 0)
                UnmakeMove(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
            else
                RestorePosition(pos, static_cast<std::uint8_t>(ply));
            check(ply, "after taking back");
        }
    }
};

struct WalkCase {
    const char* name;
    std::string_view fen;
    int depth;
    int leastChecked;  // a floor, so that an empty walk cannot pass
};

const WalkCase WalkCases[] = {
    {"Start", StartFen, 3, 18000},
    {"Castling", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 4000},
    {"Promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 21000},
    {"EnPassant", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 100000},
    {"EnPassantOffered", EnPassantFen, 3, 50000},
};

class ConsistencyAlongMoves : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ConsistencyAlongMoves, EveryMadeAndTakenBackPositionIsConsistent) {
    const WalkCase& c = GetParam();
    for (std::uint8_t flipped : {0, 1}) {
        auto pos = InOrientation(c.fen, flipped);
        ASSERT_EQ(GamePositionFault(*pos), "");
        ASSERT_EQ(SearchPositionFault(*pos, 1), "");
        Walk walk(*pos);
        if (pos->topToMove())
            walk.from<Side::Top>(1, c.depth);
        else
            walk.from<Side::Bottom>(1, c.depth);
        EXPECT_EQ(walk.firstFault, "") << "flipped " << int(flipped);
        EXPECT_GE(walk.checked, c.leastChecked) << "flipped " << int(flipped);
        EXPECT_EQ(pos->SearchBoard, pos->GameBoard);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsistencyAlongMoves, ::testing::ValuesIn(WalkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// The assertion evaluates its arguments exactly when assertions are on.
TEST(PositionAssertion, VanishesUnderNDEBUG) {
    auto pos = FromFen(StartFen);
    int evaluated = 0;
    TARVOLEN_ASSERT_POSITION((++evaluated, *pos), 1);
    TARVOLEN_ASSERT_SEARCH_BOARD((++evaluated, *pos), 1);
#ifdef NDEBUG
    EXPECT_EQ(evaluated, 0);
#else
    EXPECT_EQ(evaluated, 2);
#endif
}

#ifndef NDEBUG
TEST(PositionAssertionDeathTest, AbortsWithTheFault) {
    auto pos = FromFen(StartFen);
    pos->TopKingSquare[1] = 24;
    EXPECT_DEATH(TARVOLEN_ASSERT_POSITION(*pos, 1),
                 "inconsistent position at ply 1: TopKingSquare\\[1\\] is 24, not the top king's square");
}

TEST(PositionAssertionDeathTest, MakeMoveChecksTheBoardItLeaves) {
    auto pos = FromFen(StartFen);
    pos->SearchBoard[30] = Empty;  // a frame cell the move does not touch
    pos->Moves.from(0, 1) = testing::SquareOf(0, "e2");
    pos->Moves.to(0, 1) = testing::SquareOf(0, "e4");
    SavePosition(*pos, 1);
    EXPECT_DEATH(MakeMove(*pos, 0, 1), "MakeMove.cpp:[0-9]+: inconsistent position at ply 2: SearchBoard frame cell 30");
}

TEST(PositionAssertionDeathTest, UnmakeAndRestoreCheckTheBoardTheyLeave) {
    auto pos = FromFen(StartFen);
    pos->Moves.from(0, 1) = testing::SquareOf(0, "e2");
    pos->Moves.to(0, 1) = testing::SquareOf(0, "e4");
    SavePosition(*pos, 1);
    pos->backup(testing::SquareOf(0, "d4"), 1) = 7;  // a saved square gone bad
    EXPECT_DEATH(RestorePosition(*pos, 1), "ply 1: SearchBoard square 64 holds invalid code 7");
    MakeMove(*pos, 0, 1);
    pos->CastleRights[1] = 44;
    EXPECT_DEATH(UnmakeMove(*pos, 0, 1), "ply 1: CastleRights\\[1\\] is 44");
}

#else
TEST(PositionAssertionDeathTest, NeedsAssertions) { GTEST_SKIP() << "assertions are compiled out (NDEBUG)"; }
#endif

}  // namespace
}  // namespace tarvolen
