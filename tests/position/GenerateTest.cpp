// The full move generator: generation order, capture ordering, recaptures,
// killers, hash move, promotions, castling and en passant.
#include "position/Generate.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "position/MoveScan.h"
#include "position/Notation.h"
#include "position/PositionFixture.h"

namespace tarvolen {
namespace {

using testing::FromFen;
using testing::FromSquares;
using testing::InOrientation;
using testing::Listed;
using testing::ListOf;
using testing::PairsOf;
using Pairs = std::vector<std::pair<int, int>>;
using Pieces = std::vector<std::pair<int, PieceCode>>;

// Generates for the side of the given real colour.
std::uint8_t GenerateFor(Position& pos, const OrderingHints& hints, bool white, int ply = 1) {
    const bool top = white == (pos.Flipped == 1);
    return top ? GenerateTopMoves(pos, hints, static_cast<std::uint8_t>(ply))
               : GenerateBottomMoves(pos, hints, static_cast<std::uint8_t>(ply));
}

// ---------------------------------------------------------------------------
// The capture scan and the captures-first scan against the full scan
//
// On random boards (any mix of pieces, pawns on every row included, any
// en-passant column) the capture scan writes exactly those moves of the full
// scan that take a piece, push a pawn onto the last row or take en passant,
// in the same order, and counts the same occupied squares.  (A full list may
// hold a move twice: an en-passant step onto a square with an enemy piece,
// which these boards allow; the capture scan writes it twice as well.)  The
// scan that keeps the captures in front gives the full list as the
// generator used to order it: each capture exchanged in turn with the first
// slot behind the captures before it.

template <Side S>
void CompareCaptureScan(Position& pos, std::uint32_t trial) {
    using T = SideTraits<S>;
    const Board& b = pos.SearchBoard;
    PlySlots full(pos.Moves, 1), captures(pos.Moves, 2);
    const int n = ScanMoves<S, ScanKind::AllMoves>(pos, full, 1);
    const int fullPieces = pos.PieceCount;
    Pairs expected;
    for (int i = 0; i < n; ++i) {
        const int f = full.from(i), t = full.to(i);
        const bool pawn = b[f] == T::Pawn;
        const bool promotionPush = pawn && t == f + T::Forward && T::OnPromotionRow(t);
        // A diagonal step that takes nothing is en passant (on these boards
        // the en-passant square need not even be empty).
        const bool enPassant = pawn && T::Enemy[b[t]] == 0 &&
                               (t - f == T::EpTowardLowerColumn || t - f == T::EpTowardHigherColumn);
        if (T::Enemy[b[t]] != 0 || promotionPush || enPassant) expected.emplace_back(f, t);
    }
    const int c = ScanMoves<S, ScanKind::CapturesOnly>(pos, captures, 2);
    EXPECT_EQ(pos.PieceCount, fullPieces) << "trial " << trial;
    ASSERT_EQ(PairsOf(pos, 2, c - 1), expected) << "trial " << trial;

    // The full scan with the captures kept in front: the full list after a
    // pass that exchanges each capture in turn with the first slot behind
    // the captures before it.
    Pairs exchanged = PairsOf(pos, 1, n - 1);
    int front = 0;
    for (int i = 0; i < n; ++i) {
        if (T::Enemy[b[exchanged[i].second]] != 0) std::swap(exchanged[i], exchanged[front++]);
    }
    PlySlots capturesFirst(pos.Moves, 3);
    int counted = -1;
    const int m = ScanMoves<S, ScanKind::AllMovesCapturesFirst>(pos, capturesFirst, 3, counted);
    ASSERT_EQ(m, n) << "trial " << trial;
    EXPECT_EQ(counted, front) << "trial " << trial;
    ASSERT_EQ(PairsOf(pos, 3, m - 1), exchanged) << "trial " << trial;
}

TEST(GenerateScans, CaptureScanAndCapturesFirstScanAgreeWithTheFullScan) {
    std::uint32_t seed = 23;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    constexpr PieceCode codes[] = {TopPawn,    TopKnight,    TopBishop,    TopRook,    TopQueen,    TopKing,
                                   BottomPawn, BottomKnight, BottomBishop, BottomRook, BottomQueen, BottomKing};
    auto pos = FromSquares({});
    for (std::uint32_t trial = 0; trial < 3000; ++trial) {
        // From nearly empty boards to full ones.
        const std::uint32_t emptyOneIn = 1 + trial % 7;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                pos->SearchBoard[SquareAt(row, column)] = next() % 8 < emptyOneIn ? Empty : codes[next() % 12];
        const std::uint32_t ep = next() % 10;
        // Plies 1, 2 and 3 hold the same position (each scan writes its own).
        for (int ply = 1; ply <= 3; ++ply) {
            pos->EpFile[ply] = static_cast<std::uint8_t>(ep < 8 ? ep : NoEnPassant);
            pos->TopInCheck[ply] = pos->BottomInCheck[ply] = 1;  // no castling in the full scans
        }
        CompareCaptureScan<Side::Top>(*pos, trial);
        CompareCaptureScan<Side::Bottom>(*pos, trial);
        if (HasFatalFailure()) return;
    }
}

// ---------------------------------------------------------------------------
// Finding and raising slots
//
// find against a plain search and raise against a plain shift, on random
// slot contents (few distinct values, so that moves repeat), for every
// range: short and long ones, matches anywhere or nowhere, up to the last
// slot of the last ply.

TEST(PlySlotsFind, FirstMatchInTheRangeOrNone) {
    auto pos = FromSquares({});
    std::uint32_t seed = 29;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int trial = 0; trial < 300; ++trial) {
        const int ply = trial % 2 == 0 ? 3 : PlyCount - 1;
        PlySlots list(pos->Moves, ply);
        for (int i = 0; i < MoveSlots; ++i) list.write(i, 21 + next() % 4, 21 + next() % 4);
        for (int first = 0; first < MoveSlots; first += 1 + static_cast<int>(next() % 9)) {
            for (int last = first; last < MoveSlots; last += 1 + static_cast<int>(next() % 13)) {
                const int f = 21 + static_cast<int>(next() % 5), to = 21 + static_cast<int>(next() % 5);
                int expected = -1;
                for (int i = first; i <= last && expected < 0; ++i)
                    if (list.from(i) == f && list.to(i) == to) expected = i;
                ASSERT_EQ(list.find(first, last, f, to), expected) << first << ".." << last;
            }
        }
    }
}

TEST(PlySlotsRaise, TakesTheSlotUpAndShiftsTheOthersDown) {
    auto pos = FromSquares({});
    PlySlots list(pos->Moves, 5);
    const std::vector<std::pair<int, int>> raises{{0, 0}, {3, 1}, {8, 0}, {9, 0}, {40, 2}, {256, 0}};
    for (const auto& [old, place] : raises) {
        for (int i = 0; i < MoveSlots; ++i) list.write(i, i % 200, 255 - i % 200);
        std::vector<int> order;
        for (int i = 0; i < MoveSlots; ++i) order.push_back(i);
        order.erase(order.begin() + old);
        order.insert(order.begin() + place, old);
        list.raise(old, place);
        for (int i = 0; i < MoveSlots; ++i) {
            ASSERT_EQ(list.from(i), order[i] % 200) << old << " to " << place << ", slot " << i;
            ASSERT_EQ(list.to(i), 255 - order[i] % 200) << old << " to " << place << ", slot " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Generation order

TEST(GenerateOrder, InitialPositionTopSide) {
    auto pos = FromFen(testing::StartFen);
    const OrderingHints hints;
    const std::uint8_t last = GenerateTopMoves(*pos, hints, 1);
    const Pairs expected{{22, 43}, {22, 41}, {27, 48}, {27, 46}, {31, 41}, {31, 51}, {32, 42},
                         {32, 52}, {33, 43}, {33, 53}, {34, 44}, {34, 54}, {35, 45}, {35, 55},
                         {36, 46}, {36, 56}, {37, 47}, {37, 57}, {38, 48}, {38, 58}};
    ASSERT_EQ(last, 19);
    EXPECT_EQ(PairsOf(*pos, 1, last), expected);
    EXPECT_EQ(pos->GeneratedCount, 20);
    EXPECT_EQ(pos->PieceCount, 32);
}

TEST(GenerateOrder, InitialPositionBottomSide) {
    // Pawns of row 6 first (push, then double step), then the knights of row 7
    // with their jumps in the bottom order -21, -19, -8, -12, ...
    auto pos = FromFen(testing::StartFen);
    const OrderingHints hints;
    const std::uint8_t last = GenerateBottomMoves(*pos, hints, 1);
    const Pairs expected{{81, 71}, {81, 61}, {82, 72}, {82, 62}, {83, 73}, {83, 63}, {84, 74},
                         {84, 64}, {85, 75}, {85, 65}, {86, 76}, {86, 66}, {87, 77}, {87, 67},
                         {88, 78}, {88, 68}, {92, 71}, {92, 73}, {97, 76}, {97, 78}};
    ASSERT_EQ(last, 19);
    EXPECT_EQ(PairsOf(*pos, 1, last), expected);
}

TEST(GenerateOrder, SideWithoutMovesGivesNoMoves) {
    // A top pawn blocked by a bottom pawn and nothing else of the top side.
    auto pos = FromSquares({{41, TopPawn}, {51, BottomPawn}});
    const OrderingHints hints;
    EXPECT_EQ(GenerateTopMoves(*pos, hints, 1), NoMoves);
    EXPECT_EQ(pos->GeneratedCount, 0);
    EXPECT_EQ(pos->PieceCount, 2);
}

TEST(GenerateOrder, SliderRaysByDistanceAndKingSteps) {
    // Top rook on 55 with a bottom pawn on 35 and a top pawn on 58; top king on 93.
    auto pos = FromSquares({{55, TopRook}, {35, BottomPawn}, {58, TopPawn}, {93, TopKing}});
    const OrderingHints hints;
    const std::uint8_t last = GenerateTopMoves(*pos, hints, 1);
    // Scan order: rook 55 (+10, +1, -10, -1), pawn 58, king 93 (+1, -1, -11, -10, -9, +11, +10, +9).
    // The capture 55-35 is moved to the front, exchanging with slot 0.
    const Pairs expected{{55, 35}, {55, 75}, {55, 85}, {55, 95}, {55, 56}, {55, 57}, {55, 45},
                         {55, 65}, {55, 54}, {55, 53}, {55, 52}, {55, 51}, {58, 68}, {93, 94},
                         {93, 92}, {93, 82}, {93, 83}, {93, 84}};
    EXPECT_EQ(PairsOf(*pos, 1, last), expected);
}

// ---------------------------------------------------------------------------
// Capture ordering
//
// Top: knight 23, pawn 34, queen 57.  Bottom: pawn 42, knight 43, rook 44,
// queen 45, pawn 68, bishop 77.  Captures in generation order with their
// scores (victim + mover / 10):
//   23-44 -450, 23-42 -70, 34-45 -950, 34-43 -295, 57-68 -4, 57-77 -214.
// Sorted: 34-45, 23-44, 34-43, 57-77 (the four good ones, below -80), then
// 23-42, 57-68.
std::unique_ptr<Position> TopCapturePosition() {
    return FromSquares({{23, TopKnight}, {34, TopPawn}, {57, TopQueen}, {42, BottomPawn}, {43, BottomKnight},
                        {44, BottomRook}, {45, BottomQueen}, {68, BottomPawn}, {77, BottomBishop}});
}

const Pairs TopGoodCaptures{{34, 45}, {23, 44}, {34, 43}, {57, 77}};
// Quiet moves after the capture partition: 23-31 and 23-35 were exchanged
// with captures, the queen's moves keep their ray order.
const Pairs TopQuietMoves{{23, 31}, {57, 66}, {57, 75}, {57, 84}, {57, 93}, {57, 46}, {57, 35},
                          {57, 24}, {57, 48}, {57, 67}, {23, 35}, {57, 58}, {57, 47}, {57, 37},
                          {57, 27}, {57, 56}, {57, 55}, {57, 54}, {57, 53}, {57, 52}, {57, 51}};

Pairs Concat(std::initializer_list<Pairs> parts) {
    Pairs out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(GenerateCaptures, TopCapturesSortedWithGoodOnesFirst) {
    auto pos = TopCapturePosition();
    const OrderingHints hints;
    const std::uint8_t last = GenerateTopMoves(*pos, hints, 1);
    ASSERT_EQ(last, 26);
    EXPECT_EQ(pos->GeneratedCount, 27);
    EXPECT_EQ(pos->PieceCount, 9);
    EXPECT_EQ(PairsOf(*pos, 1, last), Concat({TopGoodCaptures, {{23, 42}, {57, 68}}, TopQuietMoves}));
}

struct RecaptureCase {
    const char* name;
    Square recaptureSquare;  // to-square of the previous ply's move, or none
    Pairs afterGood;         // slots 4 and 5
};

class TopRecaptures : public ::testing::TestWithParam<RecaptureCase> {};

TEST_P(TopRecaptures, FollowTheGoodCaptures) {
    const RecaptureCase& c = GetParam();
    auto pos = TopCapturePosition();
    OrderingHints hints;
    hints.recaptureSquare = c.recaptureSquare;
    const std::uint8_t last = GenerateTopMoves(*pos, hints, 3);
    EXPECT_EQ(PairsOf(*pos, 3, last), Concat({TopGoodCaptures, c.afterGood, TopQuietMoves}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TopRecaptures,
    ::testing::Values(RecaptureCase{"OnPreviousSquare", 68, {{57, 68}, {23, 42}}},
                      RecaptureCase{"AlreadyFirstOfTheRest", 42, {{23, 42}, {57, 68}}},
                      RecaptureCase{"GoodCaptureStaysInPlace", 45, {{23, 42}, {57, 68}}},
                      // After a null move the search gives no square.
                      RecaptureCase{"NoSquareGiven", NoSquare, {{23, 42}, {57, 68}}}),
    [](const ::testing::TestParamInfo<RecaptureCase>& info) { return std::string(info.param.name); });

TEST(GenerateCaptures, BottomCapturesSortedDescending) {
    // The top capture position turned: bottom knight 96, pawn 85, queen 62;
    // top bishop 42, pawn 51, queen 74, rook 75, knight 76, pawn 77.
    // Captures in generation order: 62-51 4, 62-42 214, 85-74 950, 85-76 295,
    // 96-75 450, 96-77 70; sorted descending, good means above 80.
    auto pos = FromSquares({{96, BottomKnight}, {85, BottomPawn}, {62, BottomQueen}, {42, TopBishop}, {51, TopPawn},
                            {74, TopQueen}, {75, TopRook}, {76, TopKnight}, {77, TopPawn}});
    OrderingHints hints;
    const Pairs good{{85, 74}, {96, 75}, {85, 76}, {62, 42}};
    const Pairs quiet{{62, 84}, {62, 95}, {62, 71}, {62, 52}, {62, 53}, {62, 63}, {62, 64},
                      {62, 65}, {62, 66}, {62, 67}, {62, 68}, {62, 72}, {62, 82}, {62, 92},
                      {62, 61}, {62, 44}, {62, 35}, {62, 26}, {62, 73}, {96, 88}, {96, 84}};
    std::uint8_t last = GenerateBottomMoves(*pos, hints, 2);
    ASSERT_EQ(last, 26);
    EXPECT_EQ(PairsOf(*pos, 2, last), Concat({good, {{96, 77}, {62, 51}}, quiet}));

    // The recapture on the previous move's square 51 comes right after them.
    hints.recaptureSquare = 51;
    last = GenerateBottomMoves(*pos, hints, 2);
    EXPECT_EQ(PairsOf(*pos, 2, last), Concat({good, {{62, 51}, {96, 77}}, quiet}));
}

TEST(GenerateCaptures, EqualScoresAreNotExchanged) {
    // Two top knights (22 then 27 in scan order) can each take a bottom pawn:
    // both score -70, so they keep their generation order.
    auto pos = FromSquares({{22, TopKnight}, {27, TopKnight}, {43, BottomPawn}, {46, BottomPawn}});
    const OrderingHints hints;
    const std::uint8_t last = GenerateTopMoves(*pos, hints, 1);
    const Pairs list = PairsOf(*pos, 1, last);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[0], std::make_pair(22, 43));
    EXPECT_EQ(list[1], std::make_pair(27, 46));
}

struct SingleCaptureCase {
    const char* name;
    PieceCode victim;      // on 68, taken by the top queen on 57
    Pairs firstTwo;        // with Killer1 = 57-51
};

class SingleCapture : public ::testing::TestWithParam<SingleCaptureCase> {};

TEST_P(SingleCapture, GoodOnlyBelowMinus80) {
    auto pos = FromSquares({{57, TopQueen}, {68, GetParam().victim}});
    OrderingHints hints;
    hints.killer1 = MovePair{57, 51};
    const std::uint8_t last = GenerateTopMoves(*pos, hints, 1);
    const Pairs list = PairsOf(*pos, 1, last);
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(Pairs(list.begin(), list.begin() + 2), GetParam().firstTwo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleCapture,
    ::testing::Values(
        // Queen takes queen: -960 + 96 = -864, good: the killer follows it.
        SingleCaptureCase{"GoodCaptureBeforeKiller", BottomQueen, {{57, 68}, {57, 51}}},
        // Queen takes pawn: -100 + 96 = -4, not good: the killer goes first.
        SingleCaptureCase{"KillerBeforeBadCapture", BottomPawn, {{57, 51}, {57, 68}}}),
    [](const ::testing::TestParamInfo<SingleCaptureCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Killers and hash move

// The hints for each case; the search fills them from its ply stack.
struct KillerCase {
    const char* name;
    bool top;            // the top capture position (top side at ply 5), or the initial position (bottom side at ply 2)
    OrderingHints hints;
    Pairs expected;
};

OrderingHints Hints(MovePair hash, MovePair killer1, MovePair killer2, bool older = false,
                    MovePair olderKiller1 = NoKiller, MovePair olderKiller2 = NoKiller) {
    OrderingHints h;
    h.hashMove = hash;
    h.killer1 = killer1;
    h.killer2 = killer2;
    h.olderKillers = older;
    h.olderKiller1 = olderKiller1;
    h.olderKiller2 = olderKiller2;
    return h;
}

class GenerateKillers : public ::testing::TestWithParam<KillerCase> {};

TEST_P(GenerateKillers, ListOrder) {
    const KillerCase& c = GetParam();
    auto pos = c.top ? TopCapturePosition() : FromFen(testing::StartFen);
    const int ply = c.top ? 5 : 2;
    const std::uint8_t last = c.top ? GenerateTopMoves(*pos, c.hints, static_cast<std::uint8_t>(ply))
                                    : GenerateBottomMoves(*pos, c.hints, static_cast<std::uint8_t>(ply));
    EXPECT_EQ(PairsOf(*pos, ply, last), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GenerateKillers,
    ::testing::Values(
        // After the good captures: this ply's killers, then the older ones;
        // the hash move goes first.
        KillerCase{"KillersOfThisPlyThenOlderOnesThenHashFirst", true,
                   Hints({57, 54}, {57, 51}, {23, 35}, true, {57, 93}, {57, 47}),
                   {{57, 54}, {34, 45}, {23, 44}, {34, 43}, {57, 77}, {57, 51}, {23, 35},
                    {57, 93}, {57, 47}, {23, 42}, {57, 68}, {23, 31}, {57, 66}, {57, 75},
                    {57, 84}, {57, 46}, {57, 35}, {57, 24}, {57, 48}, {57, 67}, {57, 58},
                    {57, 37}, {57, 27}, {57, 56}, {57, 55}, {57, 53}, {57, 52}}},
        // Older killers the search does not pass (at ply 3 and before) stay
        // where generation put them.
        KillerCase{"OlderKillersOnlyWhenGiven", true,
                   Hints(NoMove, {57, 51}, {23, 35}, false, {57, 93}, {57, 47}),
                   {{34, 45}, {23, 44}, {34, 43}, {57, 77}, {57, 51}, {23, 35}, {23, 42},
                    {57, 68}, {23, 31}, {57, 66}, {57, 75}, {57, 84}, {57, 93}, {57, 46},
                    {57, 35}, {57, 24}, {57, 48}, {57, 67}, {57, 58}, {57, 47}, {57, 37},
                    {57, 27}, {57, 56}, {57, 55}, {57, 54}, {57, 53}, {57, 52}}},
        // A killer that is the second good capture stays among them; a
        // killer that is a capture but not a good one is raised in front of
        // the other captures.
        KillerCase{"KillerAmongGoodCapturesStaysThere", true, Hints(NoMove, {23, 44}, {57, 68}),
                   Concat({TopGoodCaptures, {{57, 68}, {23, 42}}, TopQuietMoves})},
        KillerCase{"HashMoveCaptureGoesFirst", true, Hints({57, 68}, NoKiller, NoKiller),
                   Concat({{{57, 68}}, TopGoodCaptures, {{23, 42}}, TopQuietMoves})},
        // Initial position, bottom side: killers e2-e4 (85-65) and Nb1-c3
        // (92-73), hash move d2-d4 (84-64).
        KillerCase{"BottomKillersAndHashMove", false, Hints({84, 64}, {85, 65}, {92, 73}),
                   {{84, 64}, {85, 65}, {92, 73}, {81, 71}, {81, 61}, {82, 72}, {82, 62},
                    {83, 73}, {83, 63}, {84, 74}, {85, 75}, {86, 76}, {86, 66}, {87, 77},
                    {87, 67}, {88, 78}, {88, 68}, {92, 71}, {97, 76}, {97, 78}}}),
    [](const ::testing::TestParamInfo<KillerCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Promotions

// A pawn one step from promotion that can push or take a knight: the
// capture, then the push, each with the queen; the knight, rook and bishop
// copies follow, capture first.
struct PromotionCase {
    const char* name;
    bool top;
    Pieces pieces;
    std::vector<Listed> expected;
};

class GeneratePromotions : public ::testing::TestWithParam<PromotionCase> {};

TEST_P(GeneratePromotions, CaptureAndPushWithUnderPromotionsAppended) {
    const PromotionCase& c = GetParam();
    auto pos = FromSquares(c.pieces);
    const OrderingHints hints;
    const int ply = c.top ? 1 : 2;
    const std::uint8_t last = c.top ? GenerateTopMoves(*pos, hints, 1) : GenerateBottomMoves(*pos, hints, 2);
    EXPECT_EQ(ListOf(*pos, ply, last), c.expected);
    EXPECT_EQ(pos->GeneratedCount, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, GeneratePromotions,
    ::testing::Values(PromotionCase{"Top", true, {{81, TopPawn}, {92, BottomKnight}},
                                    {{81, 92, 5}, {81, 91, 5}, {81, 92, 2}, {81, 92, 4},
                                     {81, 92, 3}, {81, 91, 2}, {81, 91, 4}, {81, 91, 3}}},
                      PromotionCase{"Bottom", false, {{31, BottomPawn}, {22, TopKnight}},
                                    {{31, 22, 15}, {31, 21, 15}, {31, 22, 12}, {31, 22, 14},
                                     {31, 22, 13}, {31, 21, 12}, {31, 21, 14}, {31, 21, 13}}}),
    [](const ::testing::TestParamInfo<PromotionCase>& info) { return std::string(info.param.name); });

TEST(GeneratePromotionList, EveryPromotionMoveExpandedInListOrder) {
    // Top pawns on 81 and 83, a bottom rook on 92 that both can take.
    // Generated: 81-91, 81-92, 83-93, 83-92; the capture partition gives
    // 81-92, 83-92, 83-93, 81-91 (both captures score -470 and stay in
    // order).  Each then gets its knight, rook and bishop copies at the end.
    auto pos = FromSquares({{81, TopPawn}, {83, TopPawn}, {92, BottomRook}});
    const OrderingHints hints;
    const std::uint8_t last = GenerateTopMoves(*pos, hints, 1);
    const std::vector<Listed> expected{{81, 92, 5}, {83, 92, 5}, {83, 93, 5}, {81, 91, 5}, {81, 92, 2}, {81, 92, 4},
                                       {81, 92, 3}, {83, 92, 2}, {83, 92, 4}, {83, 92, 3}, {83, 93, 2}, {83, 93, 4},
                                       {83, 93, 3}, {81, 91, 2}, {81, 91, 4}, {81, 91, 3}};
    EXPECT_EQ(ListOf(*pos, 1, last), expected);
    EXPECT_EQ(pos->GeneratedCount, 4);
}

TEST(GeneratePromotionList, NoPawnBeforeThePromotionRowLeavesPromotionCodes) {
    // Without a top pawn on 81..88 the promotion step does not run.
    auto pos = FromSquares({{57, TopQueen}});
    pos->Moves.promotion(0, 1) = 9;
    const OrderingHints hints;
    GenerateTopMoves(*pos, hints, 1);
    EXPECT_EQ(pos->Moves.promotion(0, 1), 9);
}

// ---------------------------------------------------------------------------
// Castling, by real colour, in both orientations

struct CastlingCase {
    const char* name;
    const char* fen;
    bool white;
    std::vector<std::string> expected;  // two-column king moves in list order
};

class Castling : public ::testing::TestWithParam<std::tuple<CastlingCase, int>> {};

TEST_P(Castling, GatesAndOrder) {
    const auto& [c, flipped] = GetParam();
    auto pos = InOrientation(c.fen, static_cast<std::uint8_t>(flipped));
    const OrderingHints hints;
    const std::uint8_t last = GenerateFor(*pos, hints, c.white);
    std::vector<std::string> castles;
    for (const auto& [from, to] : PairsOf(*pos, 1, last)) {
        const PieceCode piece = pos->SearchBoard[from];
        if ((piece == TopKing || piece == BottomKing) && (to - from == 2 || from - to == 2))
            castles.push_back(MoveToText(*pos, static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)).str());
    }
    EXPECT_EQ(castles, c.expected);
}

const CastlingCase CastlingCases[] = {
    {"WhiteBoth", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", true, {"e1g1", "e1c1"}},
    {"BlackBoth", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", false, {"e8g8", "e8c8"}},
    {"WhiteKingSideOnly", "r3k2r/8/8/8/8/8/8/R3K2R w Kk -", true, {"e1g1"}},
    {"BlackQueenSideOnly", "r3k2r/8/8/8/8/8/8/R3K2R b Qq -", false, {"e8c8"}},
    {"NoRights", "r3k2r/8/8/8/8/8/8/R3K2R w - -", true, {}},
    {"WhiteInCheck", "r3k2r/8/8/4r3/8/8/8/R3K2R w KQkq -", true, {}},
    {"BlackInCheck", "r3k2r/8/8/8/4R3/8/8/R3K2R b KQkq -", false, {}},
    {"PassedSquareF1Attacked", "r3k2r/8/8/5r2/8/8/8/R3K2R w KQkq -", true, {"e1c1"}},
    {"PassedSquareD1Attacked", "r3k2r/8/8/3r4/8/8/8/R3K2R w KQkq -", true, {"e1g1"}},
    {"DestinationG1AttackedIsLeftToLegality", "r3k2r/8/8/6r1/8/8/8/R3K2R w KQkq -", true, {"e1g1", "e1c1"}},
    {"DestinationC1AttackedIsLeftToLegality", "r3k2r/8/8/2r5/8/8/8/R3K2R w KQkq -", true, {"e1g1", "e1c1"}},
    {"B1AttackedDoesNotMatter", "r3k2r/8/8/1r6/8/8/8/R3K2R w KQkq -", true, {"e1g1", "e1c1"}},
    {"PassedSquareF8Attacked", "r3k2r/8/8/8/5R2/8/8/R3K2R b KQkq -", false, {"e8c8"}},
    {"KnightOnB1", "r3k2r/8/8/8/8/8/8/RN2K2R w KQkq -", true, {"e1g1"}},
    {"KnightOnG8", "r3k1nr/8/8/8/8/8/8/R3K2R b KQkq -", false, {"e8c8"}},
    {"RookNotOnCorner", "r3k2r/8/8/8/8/8/7R/R3K3 w KQkq -", true, {"e1c1"}},
    {"EnemyPieceOnCorner", "r3k2N/8/8/8/8/8/8/R3K3 b KQkq -", false, {"e8c8"}},
    {"KingOffHome", "r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", true, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Castling,
                         ::testing::Combine(::testing::ValuesIn(CastlingCases), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<CastlingCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 0 ? "_AsSetUp" : "_Turned");
                         });

TEST(CastlingGate, InternalSquaresOfTheTopSide) {
    // Flipped 0: king 25, rooks 21 and 28: 25-27 before 25-23.
    auto pos = FromSquares({{25, TopKing}, {21, TopRook}, {28, TopRook}});
    pos->CastleRights[1] = 33;
    const OrderingHints hints;
    std::uint8_t last = GenerateTopMoves(*pos, hints, 1);
    Pairs castles;
    for (const auto& m : PairsOf(*pos, 1, last))
        if (m.first == 25 && (m.second == 27 || m.second == 23)) castles.push_back(m);
    EXPECT_EQ(castles, (Pairs{{25, 27}, {25, 23}}));

    pos->TopInCheck[1] = 1;
    last = GenerateTopMoves(*pos, hints, 1);
    for (const auto& m : PairsOf(*pos, 1, last)) EXPECT_FALSE(m.first == 25 && (m.second == 27 || m.second == 23));
}

TEST(CastlingGate, RookTakenOnItsCornerCannotBeReplacedByAnother) {
    // 1. Bxa8 Rxa8: the rook now on a8 came from b8 (which is empty now), yet
    // Black may not castle queen side, since the corner rook was captured.
    for (std::uint8_t flipped : {0, 1}) {
        auto pos = InOrientation("rr2k3/8/8/8/8/8/8/4K2B w q -", flipped);
        const OrderingHints hints;
        testing::PlayNamed(*pos, 1, "h1a8");
        EXPECT_EQ(pos->CastleRights[2], 0) << "flipped " << int(flipped);
        testing::PlayNamed(*pos, 2, "b8a8");
        const std::uint8_t last = GenerateFor(*pos, hints, false, 3);
        for (const auto& [from, to] : PairsOf(*pos, 3, last)) {
            const PieceCode piece = pos->SearchBoard[from];
            EXPECT_FALSE((piece == TopKing || piece == BottomKing) && (to - from == 2 || from - to == 2))
                << "flipped " << int(flipped);
        }
    }
}

// ---------------------------------------------------------------------------
// En passant

struct EnPassantCase {
    const char* name;
    const char* fen;
    bool white;
    const char* pawn;                   // the pawn whose moves are listed
    std::vector<std::string> expected;  // its moves, in list order
};

class EnPassant : public ::testing::TestWithParam<std::tuple<EnPassantCase, int>> {};

TEST_P(EnPassant, PawnMoves) {
    const auto& [c, flipped] = GetParam();
    auto pos = InOrientation(c.fen, static_cast<std::uint8_t>(flipped));
    const OrderingHints hints;
    const std::uint8_t last = GenerateFor(*pos, hints, c.white);
    const int pawn = testing::SquareOf(pos->Flipped, c.pawn);
    std::vector<std::string> moves;
    for (const auto& [from, to] : PairsOf(*pos, 1, last))
        if (from == pawn)
            moves.push_back(MoveToText(*pos, static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)).str());
    EXPECT_EQ(moves, c.expected);
}

const EnPassantCase EnPassantCases[] = {
    {"WhiteTakesTowardFileA", "4k3/8/8/pP6/8/8/8/4K3 w - a6", true, "b5", {"b5b6", "b5a6"}},
    {"WhiteTakesTowardFileH", "4k3/8/8/6Pp/8/8/8/4K3 w - h6", true, "g5", {"g5g6", "g5h6"}},
    {"BlackTakesTowardFileD", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3", false, "e4", {"e4e3", "e4d3"}},
    {"BlackTakesTowardFileF", "4k3/8/8/8/4pP2/8/8/4K3 b - f3", false, "e4", {"e4e3", "e4f3"}},
    {"OtherPawnTooFarAway", "4k3/8/8/p2P4/8/8/8/4K3 w - a6", true, "d5", {"d5d6"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EnPassant,
                         ::testing::Combine(::testing::ValuesIn(EnPassantCases), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<EnPassantCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 0 ? "_AsSetUp" : "_Turned");
                         });

TEST(EnPassantColumns, TopPawnOnColumn1TakesTowardColumn0) {
    // Top pawn on 62 (column 1), bottom pawn on 61 that has just double-stepped.
    auto pos = FromSquares({{62, TopPawn}, {61, BottomPawn}});
    pos->EpFile[1] = 0;
    const OrderingHints hints;
    const std::uint8_t last = GenerateTopMoves(*pos, hints, 1);
    EXPECT_EQ(PairsOf(*pos, 1, last), (Pairs{{62, 72}, {62, 71}}));
}

struct EdgeColumnCase {
    const char* name;
    int pawn;
    PieceCode code;
    int epFile;
    Pairs expected;
};

class EnPassantEdgeColumns : public ::testing::TestWithParam<EdgeColumnCase> {};

TEST_P(EnPassantEdgeColumns, NoCaptureOffTheBoard) {
    // A pawn on column 0 or 7 never wraps round to the other edge.
    const EdgeColumnCase& c = GetParam();
    auto pos = FromSquares({{c.pawn, c.code}});
    pos->EpFile[1] = static_cast<std::uint8_t>(c.epFile);
    const OrderingHints hints;
    const std::uint8_t last =
        c.code == TopPawn ? GenerateTopMoves(*pos, hints, 1) : GenerateBottomMoves(*pos, hints, 1);
    EXPECT_EQ(PairsOf(*pos, 1, last), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnPassantEdgeColumns,
    ::testing::Values(EdgeColumnCase{"TopColumn0Ep7", 61, TopPawn, 7, {{61, 71}}},
                      EdgeColumnCase{"TopColumn7Ep0", 68, TopPawn, 0, {{68, 78}}},
                      EdgeColumnCase{"TopColumn0Ep1", 61, TopPawn, 1, {{61, 71}, {61, 72}}},
                      EdgeColumnCase{"BottomColumn0Ep7", 51, BottomPawn, 7, {{51, 41}}},
                      EdgeColumnCase{"BottomColumn7Ep6", 58, BottomPawn, 6, {{58, 48}, {58, 47}}},
                      EdgeColumnCase{"TopWrongRow", 52, TopPawn, 0, {{52, 62}}}),
    [](const ::testing::TestParamInfo<EdgeColumnCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvolen
