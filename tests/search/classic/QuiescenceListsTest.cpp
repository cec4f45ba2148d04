// The quiescence move lists: capture generation, the margin filter (also the
// full generator's second mode), the capture-and-check list and the
// recapture list.  Every case is written for the top side and run for the
// bottom side on the position turned by half a turn (square s becomes
// 119 - s, colours exchanged), with the bounds and scores negated.
#include "search/classic/QuiescenceLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "position/Generate.h"
#include "position/PositionFixture.h"

namespace tarvolen {
namespace {

using testing::FromSquares;
using testing::PairsOf;
using testing::QuietSearchState;
using Pairs = std::vector<std::pair<int, int>>;
using Pieces = std::vector<std::pair<int, PieceCode>>;

constexpr int Turn(int s) { return 119 - s; }

Pieces Turned(const Pieces& pieces) {
    Pieces out;
    for (const auto& [s, code] : pieces) out.emplace_back(Turn(s), ColourSwap(code));
    return out;
}

Pairs Turned(const Pairs& moves) {
    Pairs out;
    for (const auto& [f, t] : moves) out.emplace_back(Turn(f), Turn(t));
    return out;
}

// The side under test and the ply it moves at (top at odd plies).
struct Sided {
    bool top;
    std::uint8_t ply() const { return top ? 3 : 4; }
    int square(int s) const { return top ? s : Turn(s); }
    int score(int v) const { return top ? v : -v; }
    Pieces pieces(const Pieces& p) const { return top ? p : Turned(p); }
    Pairs moves(const Pairs& m) const { return top ? m : Turned(m); }
    PieceCode promotion() const { return top ? TopQueen : BottomQueen; }
};

std::string SideName(bool top) { return top ? "Top" : "Bottom"; }

// A search state for the node at 'ply': stand-pat score, bound, and the
// previous ply's move (slot 7) ending on t.
SearchState NodeState(Position& pos, std::uint8_t ply, int best, int bound, int t, std::uint8_t nullMarker = 0) {
    SearchState state = QuietSearchState();
    state.BestScore[ply] = static_cast<std::int16_t>(best);
    state.PlyBound[ply] = static_cast<std::int16_t>(bound);
    state.SearchMoveIndex[ply - 1] = 7;
    pos.Moves.to(7, ply - 1) = static_cast<std::uint8_t>(t);
    state.NullMoveMarker[ply - 1] = static_cast<NullMoveStage>(nullMarker);
    return state;
}

std::uint8_t Captures(bool top, Position& pos, const SearchState& state, int style, std::uint8_t ply, int t) {
    const auto s = static_cast<std::uint8_t>(style);
    const auto to = static_cast<std::uint8_t>(t);
    return top ? GenerateCaptures<Side::Top>(pos, state, s, ply, to)
               : GenerateCaptures<Side::Bottom>(pos, state, s, ply, to);
}

std::uint8_t FilteredMoves(bool top, Position& pos, const SearchState& state, int style, std::uint8_t ply, int t) {
    const auto s = static_cast<std::uint8_t>(style);
    const auto to = static_cast<std::uint8_t>(t);
    return top ? GenerateFilteredMoves<Side::Top>(pos, state, s, ply, to)
               : GenerateFilteredMoves<Side::Bottom>(pos, state, s, ply, to);
}

// Sets the state a node has after its set-up: castling, en passant and king
// squares of ply p as at ply 1.
void PrepareNodePly(Position& pos, std::uint8_t p) {
    pos.CastleRights[p] = pos.CastleRights[1];
    pos.EpFile[p] = pos.EpFile[1];
    pos.TopKingSquare[p] = pos.TopKingSquare[1];
    pos.BottomKingSquare[p] = pos.BottomKingSquare[1];
    pos.TopInCheck[p] = pos.TopInCheck[1];
    pos.BottomInCheck[p] = pos.BottomInCheck[1];
    pos.CurrentPly = p;
}

// ---------------------------------------------------------------------------
// Margin filter
//
// Top pawn 44 and bottom pawn 55 can take each other; kings on 21 and 98 and
// pawns on 87 and 88 have no capture.  A top pawn on 31 makes 7 pieces;
// without it there are 6.  Stand-pat 'best' plus the pawn (100) must exceed
// margin = bound - 75 x style, or, when the capture lands on the previous
// move's square, the recapture margin 150 (425 below 7 pieces) lower still.

struct MarginCase {
    const char* name;
    int best;
    int bound;
    int style;
    bool onPreviousSquare;
    bool sevenPieces;
    bool selected;
};

class QuiescenceMargin : public ::testing::TestWithParam<std::tuple<MarginCase, bool, bool>> {};

TEST_P(QuiescenceMargin, SelectsCapturesThatCanReachTheBound) {
    const auto& [c, top, throughGenerator] = GetParam();
    // The same position serves both sides: each has exactly the pawn capture.
    Pieces pieces{{21, TopKing}, {44, TopPawn}, {55, BottomPawn}, {87, BottomPawn}, {88, BottomPawn}, {98, BottomKing}};
    if (c.sevenPieces) pieces.emplace_back(31, TopPawn);
    auto pos = FromSquares(pieces);
    const std::uint8_t ply = top ? 3 : 4;
    const int capture = top ? 55 : 44;
    const int from = top ? 44 : 55;
    const int t = c.onPreviousSquare ? capture : 66;
    const SearchState state =
        NodeState(*pos, ply, top ? c.best : -c.best, top ? c.bound : -c.bound, t);
    PrepareNodePly(*pos, ply);

    const std::uint8_t last = throughGenerator ? FilteredMoves(top, *pos, state, c.style, ply, t)
                                               : Captures(top, *pos, state, c.style, ply, t);
    EXPECT_EQ(pos->PieceCount, c.sevenPieces ? 7 : 6);
    if (c.selected) {
        ASSERT_EQ(last, 0);
        EXPECT_EQ(PairsOf(*pos, ply, 0), (Pairs{{from, capture}}));
    } else {
        EXPECT_EQ(last, NoMoves);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Quiescence, QuiescenceMargin,
    ::testing::Combine(
        ::testing::Values(
            // margin -100: 100 exceeds it
            MarginCase{"Bound50", 0, 50, 2, false, true, true},
            // margin 150: 100 does not exceed it
            MarginCase{"Bound300", 0, 300, 2, false, true, false},
            // recapture margin 0 with 7 pieces
            MarginCase{"Bound300Recapture", 0, 300, 2, true, true, true},
            // recapture margin -275 with 6 pieces
            MarginCase{"Bound300RecaptureFewPieces", 0, 300, 2, true, false, true},
            // margin 100 equals 100: not selected; 99 is
            MarginCase{"MarginEqual", 0, 250, 2, false, true, false},
            MarginCase{"MarginJustBelow", 0, 249, 2, false, true, true},
            // the stand-pat score counts: 200 + 100 against margin 299
            MarginCase{"StandPatCounts", 200, 449, 2, false, true, true},
            MarginCase{"StandPatCountsEqual", 200, 450, 2, false, true, false},
            // style 4: margin = bound - 300; style 6: bound - 450
            MarginCase{"Style4", 0, 399, 4, false, true, true},
            MarginCase{"Style4Equal", 0, 400, 4, false, true, false},
            MarginCase{"Style6", 0, 549, 6, false, true, true},
            MarginCase{"Style6Equal", 0, 550, 6, false, true, false},
            // recapture margin 100 with 7 pieces: equal, not selected
            MarginCase{"RecaptureMarginEqual", 0, 400, 2, true, true, false},
            // 6 pieces: recapture margin -175
            MarginCase{"RecaptureFewPiecesWider", 0, 400, 2, true, false, true},
            // 6 pieces, bound 675: recapture margin 100; 674: 99
            MarginCase{"RecaptureFewPiecesEqual", 0, 675, 2, true, false, false},
            MarginCase{"RecaptureFewPiecesJustBelow", 0, 674, 2, true, false, true},
            // the wider margin is only for the previous move's square
            MarginCase{"OffThePreviousSquare", 0, 400, 2, false, false, false}),
        ::testing::Bool(), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<MarginCase, bool, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param)) +
               (std::get<2>(info.param) ? "Generator" : "Captures");
    });

// ---------------------------------------------------------------------------
// Capture generation
//
// Top king 25 (with both castling rights and rook 28 in its corner), pawn 33
// on its double-step row, knight 46, pawn 64 beside a bottom pawn 65 that has
// just double-stepped (en-passant column 4); bottom pawn 44, rook 58, king 98.
// In scan order: rook 28 takes 58 (its other rays end on empty squares or own
// pieces), pawn 33 takes 44 (no push, no double step), knight 46 takes 65
// (+19) then 58 (+12), pawn 64 takes en passant on 75.  No castling, no king
// move.  Exchange scores: 28-58 -432, 33-44 -90, 46-65 -70, 46-58 -450; the
// en-passant capture lands on an empty square and is never selected.
const Pieces CaptureScanPosition{{25, TopKing}, {28, TopRook}, {33, TopPawn}, {46, TopKnight}, {64, TopPawn},
                                 {44, BottomPawn}, {58, BottomRook}, {65, BottomPawn}, {98, BottomKing}};

// The bottom side's case is the position turned: bottom king 94, rook 91,
// pawn 86, knight 73, pawn 55; top pawn 75, rook 61, pawn 54 (en-passant
// column 3), king 21.  Bottom scan: pawn 55 en passant to 44; knight 73 takes
// 54 (-19) then 61 (-12); pawn 86 takes 75 (-11); rook 91 takes 61 (-10).
// The partition puts the four captures in front: 73-54 70, 73-61 450, 86-75
// 90, 91-61 432; sorted descending.
struct CaptureScanCase {
    const char* name;
    bool top;
    int ply;
    int bound;
    int previousTo;
    std::uint8_t castle;
    std::uint8_t ep;
    Pairs expected;  // the four selected captures, then the en-passant capture
};

class QuiescenceCaptures : public ::testing::TestWithParam<CaptureScanCase> {};

TEST_P(QuiescenceCaptures, ScanOrderAndSelection) {
    const CaptureScanCase& c = GetParam();
    auto pos = FromSquares(c.top ? CaptureScanPosition : Turned(CaptureScanPosition));
    const auto ply = static_cast<std::uint8_t>(c.ply);
    const SearchState state = NodeState(*pos, ply, 0, c.bound, c.previousTo);
    PrepareNodePly(*pos, ply);
    pos->CastleRights[ply] = c.castle;
    pos->EpFile[ply] = c.ep;
    const auto t = static_cast<std::uint8_t>(c.previousTo);
    const std::uint8_t last = c.top ? GenerateCaptures<Side::Top>(*pos, state, 2, ply, t)
                                    : GenerateCaptures<Side::Bottom>(*pos, state, 2, ply, t);
    EXPECT_EQ(pos->GeneratedCount, 5);
    EXPECT_EQ(pos->PieceCount, 9);
    ASSERT_EQ(last, 3);
    EXPECT_EQ(PairsOf(*pos, ply, 4), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, QuiescenceCaptures,
    ::testing::Values(CaptureScanCase{"Top", true, 3, -32000, 66, 30, 4,
                                      {{46, 58}, {28, 58}, {33, 44}, {46, 65}, {64, 75}}},
                      CaptureScanCase{"Bottom", false, 4, 32000, 53, AllCastlingRights, 3,
                                      {{73, 61}, {91, 61}, {86, 75}, {73, 54}, {55, 44}}}),
    [](const ::testing::TestParamInfo<CaptureScanCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Sorting and recapture placement
//
// Top knight 23, pawn 34, queen 57; bottom pawn 42, knight 43, rook 44, queen
// 45, pawn 68, bishop 77 (9 pieces).  Captures in generation order with
// their scores: 23-44 -450, 23-42 -70, 34-45 -950, 34-43 -295, 57-68 -4,
// 57-77 -214.  Sorted: 34-45, 23-44, 34-43, 57-77 (good, below -80), 23-42,
// 57-68.  Turned, the scores keep their sizes with the opposite sign, so the
// bottom side's list is the same list turned.
const Pieces SortPosition{{23, TopKnight}, {34, TopPawn}, {57, TopQueen}, {42, BottomPawn}, {43, BottomKnight},
                          {44, BottomRook}, {45, BottomQueen}, {68, BottomPawn}, {77, BottomBishop}};

struct SortCase {
    const char* name;
    int bound;
    int t;
    std::uint8_t nullMarker;
    Pairs selected;
};

class QuiescenceSort : public ::testing::TestWithParam<std::tuple<SortCase, bool, bool>> {};

TEST_P(QuiescenceSort, GoodCapturesThenRecaptures) {
    const auto& [c, top, throughGenerator] = GetParam();
    const Sided side{top};
    auto pos = FromSquares(side.pieces(SortPosition));
    const std::uint8_t ply = side.ply();
    const int t = side.square(c.t);
    const SearchState state = NodeState(*pos, ply, 0, side.score(c.bound), t, c.nullMarker);
    PrepareNodePly(*pos, ply);
    const std::uint8_t last = throughGenerator ? FilteredMoves(top, *pos, state, 2, ply, t)
                                               : Captures(top, *pos, state, 2, ply, t);
    if (c.selected.empty()) {
        EXPECT_EQ(last, NoMoves);
        return;
    }
    ASSERT_EQ(last, c.selected.size() - 1);
    EXPECT_EQ(PairsOf(*pos, ply, last), side.moves(c.selected));
}

INSTANTIATE_TEST_SUITE_P(
    Quiescence, QuiescenceSort,
    ::testing::Combine(
        ::testing::Values(
            // Everything selected; the recapture on 68 moves up behind the good ones.
            SortCase{"RecaptureAfterGood", -32000, 68, 0, {{34, 45}, {23, 44}, {34, 43}, {57, 77}, {57, 68}, {23, 42}}},
            // After a null move there is nothing to recapture.
            SortCase{"NoRecaptureAfterNullMove", -32000, 68, 1,
                     {{34, 45}, {23, 44}, {34, 43}, {57, 77}, {23, 42}, {57, 68}}},
            // Margin 249: pieces of 305 and more; the pawn on t by the
            // recapture margin 99.
            SortCase{"PiecesAndTheRecapture", 399, 68, 0, {{34, 45}, {23, 44}, {34, 43}, {57, 77}, {57, 68}}},
            SortCase{"PiecesAndTheOtherRecapture", 399, 42, 0, {{34, 45}, {23, 44}, {34, 43}, {57, 77}, {23, 42}}},
            // Margin 250: recapture margin 100, which the pawn does not exceed.
            SortCase{"PiecesOnly", 400, 42, 0, {{34, 45}, {23, 44}, {34, 43}, {57, 77}}},
            // Margin 811: only the queen.
            SortCase{"QueenOnly", 961, 42, 0, {{34, 45}}},
            SortCase{"Nothing", 32000, 42, 0, {}}),
        ::testing::Bool(), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<SortCase, bool, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param)) +
               (std::get<2>(info.param) ? "Generator" : "Captures");
    });

TEST(QuiescenceSort, UnselectedMovesStayBehindAfterThePartition) {
    // Only the queen capture is selected: the partition exchanges it with
    // slot 0, the other captures keep their slots (GeneratedCount counts all).
    {
        auto pos = FromSquares(SortPosition);
        const SearchState state = NodeState(*pos, 3, 0, 961, 42);
        PrepareNodePly(*pos, 3);
        EXPECT_EQ(GenerateCaptures<Side::Top>(*pos, state, 2, 3, 42), 0);
        EXPECT_EQ(pos->GeneratedCount, 6);
        // Generation order 23-44, 23-42, 34-45, 34-43, 57-68, 57-77.
        EXPECT_EQ(PairsOf(*pos, 3, 5), (Pairs{{34, 45}, {23, 42}, {23, 44}, {34, 43}, {57, 68}, {57, 77}}));
    }
    {
        auto pos = FromSquares(Turned(SortPosition));
        const SearchState state = NodeState(*pos, 4, 0, -961, 77);
        PrepareNodePly(*pos, 4);
        EXPECT_EQ(GenerateCaptures<Side::Bottom>(*pos, state, 2, 4, 77), 0);
        EXPECT_EQ(pos->GeneratedCount, 6);
        // Bottom generation order: queen 62 (62-51, 62-42), pawn 85 (85-74,
        // 85-76), knight 96 (96-75, 96-77).
        EXPECT_EQ(PairsOf(*pos, 4, 5), (Pairs{{85, 74}, {62, 42}, {62, 51}, {85, 76}, {96, 75}, {96, 77}}));
    }
}

// ---------------------------------------------------------------------------
// Promotions
//
// Top king 21, pawn 82 (push to 92, capture of the bottom knight on 93),
// bottom king 98.  Full generation order: king 21-22, 21-32, 21-31, then
// 82-92, 82-93.  Promotions are kept whatever the margin, and every slot
// promotes to a queen.

struct PromotionCase {
    const char* name;
    int bound;
    bool throughGenerator;
    Pairs slots;  // all generated slots after the filter
    int last;
};

class QuiescencePromotions : public ::testing::TestWithParam<std::tuple<PromotionCase, bool>> {};

TEST_P(QuiescencePromotions, AlwaysSelectedAsQueens) {
    const auto& [c, top] = GetParam();
    const Sided side{top};
    auto pos = FromSquares(side.pieces({{21, TopKing}, {82, TopPawn}, {93, BottomKnight}, {98, BottomKing}}));
    const std::uint8_t ply = side.ply();
    const int t = side.square(66);
    const SearchState state = NodeState(*pos, ply, 0, side.score(c.bound), t);
    PrepareNodePly(*pos, ply);
    for (int i = 0; i < 10; ++i) pos->Moves.promotion(i, ply) = 9;
    const std::uint8_t last = c.throughGenerator ? FilteredMoves(top, *pos, state, 2, ply, t)
                                                 : Captures(top, *pos, state, 2, ply, t);
    EXPECT_EQ(last, c.last);
    ASSERT_EQ(pos->GeneratedCount, c.slots.size());
    // Unselected slots are compared only as far as the top side's order is
    // known; the bottom side scans its king last, so compare the selected
    // ones and the promotion codes of every slot.
    const Pairs all = PairsOf(*pos, ply, static_cast<int>(c.slots.size()) - 1);
    const Pairs expected = side.moves(c.slots);
    EXPECT_EQ(Pairs(all.begin(), all.begin() + c.last + 1), Pairs(expected.begin(), expected.begin() + c.last + 1));
    if (top) {
        EXPECT_EQ(all, expected);
    }
    for (std::size_t i = 0; i < c.slots.size(); ++i)
        EXPECT_EQ(pos->Moves.promotion(static_cast<int>(i), ply), side.promotion()) << "slot " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Quiescence, QuiescencePromotions,
    ::testing::Combine(
        ::testing::Values(
            // Nothing passes the margin: both pawn moves are exchanged to the front.
            PromotionCase{"ClosedCaptures", 32000, false, {{82, 92}, {82, 93}}, 1},
            // The capture passes the margin; the push joins it.
            PromotionCase{"OpenCaptures", -32000, false, {{82, 93}, {82, 92}}, 1},
            // Full list: 82-92 exchanged with slot 0, then 82-93 with slot 1.
            PromotionCase{"ClosedGenerator", 32000, true, {{82, 92}, {82, 93}, {21, 31}, {21, 22}, {21, 32}}, 1},
            // 82-93 selected into slot 0, then 82-92 exchanged into slot 1.
            PromotionCase{"OpenGenerator", -32000, true, {{82, 93}, {82, 92}, {21, 31}, {21, 32}, {21, 22}}, 1}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<PromotionCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param));
    });

// ---------------------------------------------------------------------------
// Capture-and-check list
//
// Top king 28, rook 21, knight 43; bottom king 95, pawn 64, knight 91
// (6 pieces).  Captures: rook 21 takes 91 (-257, and checks along row 7),
// knight 43 takes 64 (-70, no check).  The only quiet checks: rook to 25
// (along column 4).  In the full generation order the rook's ray +10 fills
// slots 0..6 (21-91 in slot 6) and its ray +1 slots 7..12 (21-25 in slot 10).

struct CheckListCase {
    const char* name;
    Pieces pieces;
    int bound;
    int t;
    std::pair<int, int> hash;
    Pairs expected;  // empty: LastMoveIndex stays NoMoves
};

const Pieces CheckPosition{{28, TopKing}, {21, TopRook}, {43, TopKnight}, {95, BottomKing}, {64, BottomPawn},
                           {91, BottomKnight}};

class QuiescenceCheckList : public ::testing::TestWithParam<std::tuple<CheckListCase, bool>> {};

TEST_P(QuiescenceCheckList, CapturesThenChecksHashMoveFirst) {
    const auto& [c, top] = GetParam();
    const Sided side{top};
    auto pos = FromSquares(side.pieces(c.pieces));
    const std::uint8_t p = side.ply();
    SearchState state = NodeState(*pos, p, 0, side.score(c.bound), side.square(c.t));
    state.HashMove = MovePair{static_cast<std::uint8_t>(side.square(c.hash.first)),
                              static_cast<std::uint8_t>(side.square(c.hash.second))};
    state.NeedBoardSave = 1;
    PrepareNodePly(*pos, p);
    const Board before = pos->SearchBoard;

    if (top)
        BuildQuiescenceList<Side::Top>(*pos, state, 2);
    else
        BuildQuiescenceList<Side::Bottom>(*pos, state, 2);

    EXPECT_EQ(pos->SearchBoard, before);
    EXPECT_EQ(state.NeedBoardSave, 0);
    for (int s = 21; s <= 98; ++s) {
        if (before[s] != Border) {
            EXPECT_EQ(pos->backup(s, p), before[s]) << "square " << s;
        }
    }
    if (c.expected.empty()) {
        EXPECT_EQ(pos->LastMoveIndex[p], NoMoves);
        return;
    }
    ASSERT_EQ(pos->LastMoveIndex[p], c.expected.size() - 1);
    EXPECT_EQ(PairsOf(*pos, p, pos->LastMoveIndex[p]), side.moves(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Quiescence, QuiescenceCheckList,
    ::testing::Combine(
        ::testing::Values(
            // Both captures pass; then the quiet check.
            CheckListCase{"CapturesThenCheck", CheckPosition, -32000, 58, {21, 21}, {{21, 91}, {43, 64}, {21, 25}}},
            // No capture passes: the checking capture still joins, as a check,
            // in slot order before the rook's quiet check.
            CheckListCase{"ChecksOnly", CheckPosition, 32000, 58, {21, 21}, {{21, 91}, {21, 25}}},
            // Margin 150: the knight capture passes, the pawn capture (no
            // check) does not and is left out.
            CheckListCase{"RejectedCaptureWithoutCheckLeftOut", CheckPosition, 300, 58, {21, 21}, {{21, 91}, {21, 25}}},
            // The pawn capture on the previous move's square passes the
            // recapture margin -275 (6 pieces); the hash move goes first.
            CheckListCase{"HashMoveFirst", CheckPosition, 300, 64, {21, 25}, {{21, 25}, {21, 91}, {43, 64}}},
            // A hash move that is not in the list changes nothing.
            CheckListCase{"HashMoveAbsent", CheckPosition, -32000, 58, {28, 27}, {{21, 91}, {43, 64}, {21, 25}}},
            // Every move of the knight off the column uncovers the rook's
            // check (the king on 88, scanned last, adds nothing).
            CheckListCase{"DiscoveredByEveryKnightMove",
                          {{88, TopKing}, {25, TopRook}, {45, TopKnight}, {95, BottomKing}},
                          32000, 58, {21, 21},
                          {{45, 66}, {45, 64}, {45, 53}, {45, 57}, {45, 24}, {45, 26}, {45, 37}, {45, 33}}},
            // A pawn in front of the rook: its push keeps the column closed,
            // its capture opens it and checks.
            CheckListCase{"PushKeepsTheLineClosedCaptureOpensIt",
                          {{88, TopKing}, {25, TopRook}, {45, TopPawn}, {56, BottomKnight}, {95, BottomKing}},
                          32000, 58, {21, 21}, {{45, 56}}},
            // Kings only: moves but neither captures nor checks.
            CheckListCase{"NothingToList", {{28, TopKing}, {95, BottomKing}}, 32000, 58, {21, 21}, {}},
            // No move at all (a blocked pawn).
            CheckListCase{"NoMoveAtAll", {{41, TopPawn}, {51, BottomPawn}}, -32000, 58, {21, 21}, {}}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<CheckListCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param));
    });

// Random games from a few positions, in both orientations: at every
// position the checks joining the list are exactly the unselected moves
// after which the enemy king is attacked.  The expected list is worked out
// the plain way: each move of the filtered list made and taken back.
template <Side S>
Pairs ExpectedCheckList(Position& pos, const SearchState& state, std::uint8_t p, std::uint8_t t, int& checks) {
    const std::uint8_t selected = GenerateFilteredMoves<S>(pos, state, 2, p, t);
    SavePosition(pos, p);
    int q = selected == NoMoves ? -1 : selected;
    Pairs list = q >= 0 ? PairsOf(pos, p, q) : Pairs{};
    const int enemyKing = (pos.*SideTraits<Opposite(S)>::KingSquare)[p];
    for (int i = q + 1; i < pos.GeneratedCount; ++i) {
        MakeMove(pos, static_cast<std::uint8_t>(i), p);
        if (AttackCount<S>(pos.SearchBoard, enemyKing) != 0) {
            list.emplace_back(pos.Moves.from(i, p), pos.Moves.to(i, p));
            ++checks;
        }
        UnmakeMove(pos, static_cast<std::uint8_t>(i), p);
    }
    return list;
}

template <Side S>
void CompareCheckList(const Position& at, std::uint8_t p, int bound, int& checks) {
    auto expectedPos = std::make_unique<Position>(at);
    auto pos = std::make_unique<Position>(at);
    const std::uint8_t t = pos->Moves.to(0, p - 1);
    SearchState state = NodeState(*expectedPos, p, 0, bound, t);
    const Pairs expected = ExpectedCheckList<S>(*expectedPos, state, p, t, checks);
    NodeState(*pos, p, 0, bound, t);
    pos->CurrentPly = p;
    BuildQuiescenceList<S>(*pos, state, 2);
    const Pairs got = pos->LastMoveIndex[p] == NoMoves ? Pairs{} : PairsOf(*pos, p, pos->LastMoveIndex[p]);
    ASSERT_EQ(got, expected) << "ply " << int{p};
    EXPECT_EQ(pos->SearchBoard, at.SearchBoard);
}

TEST(QuiescenceCheckList, ChecksAreTheMovesAfterWhichTheKingIsAttacked) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "2r3k1/1q3pp1/4b2p/p2Bn3/1p2N3/4QP2/PP4PP/3R2K1 b - - 0 1",
    };
    std::uint32_t seed = 17;
    int checks = 0;
    for (int game = 0; game < 40; ++game) {
        auto pos = testing::InOrientation(fens[game % 5], static_cast<std::uint8_t>(game / 5 % 2));
        const bool topFirst = pos->topToMove();
        for (int p = 1; p < 40; ++p) {
            const auto ply = static_cast<std::uint8_t>(p);
            const bool top = (p % 2 == 1) == topFirst;
            pos->TopInCheck[p] = AttackCount<Side::Bottom>(pos->SearchBoard, pos->TopKingSquare[p]);
            pos->BottomInCheck[p] = AttackCount<Side::Top>(pos->SearchBoard, pos->BottomKingSquare[p]);
            // Bounds that select nothing (only promotions), or every capture.
            seed = seed * 1103515245u + 12345u;
            const int bound = (seed >> 16) % 2 == 0 ? 32000 : -32000;
            if (p >= 2) {
                if (top)
                    CompareCheckList<Side::Top>(*pos, ply, bound, checks);
                else
                    CompareCheckList<Side::Bottom>(*pos, ply, -bound, checks);
                if (::testing::Test::HasFatalFailure()) return;
            }
            // On to a random legal move.
            SavePosition(*pos, ply);
            const std::uint8_t last = top ? GenerateMoves<Side::Top>(*pos, OrderingHints{}, ply)
                                          : GenerateMoves<Side::Bottom>(*pos, OrderingHints{}, ply);
            if (last == NoMoves) break;
            std::vector<int> legal;
            for (int i = 0; i <= last; ++i) {
                MakeMove(*pos, static_cast<std::uint8_t>(i), ply);
                const bool ok = top ? AttackCount<Side::Bottom>(pos->SearchBoard, pos->TopKingSquare[p + 1]) == 0
                                    : AttackCount<Side::Top>(pos->SearchBoard, pos->BottomKingSquare[p + 1]) == 0;
                UnmakeMove(*pos, static_cast<std::uint8_t>(i), ply);
                if (ok) legal.push_back(i);
            }
            if (legal.empty()) break;
            seed = seed * 1103515245u + 12345u;
            MakeMove(*pos, static_cast<std::uint8_t>(legal[(seed >> 8) % legal.size()]), ply);
        }
    }
    // The games do give checks to compare.
    EXPECT_GT(checks, 200);
}

// ---------------------------------------------------------------------------
// Recapture list
//
// A bottom rook on 55, attacked by a top pawn on 44, knights on 34 and 67, a
// bishop on 37 (ray -9), a queen on 25 (ray -10), a rook on 58 (ray +1) and
// the king on 66.  The pawn on 44 blocks the diagonal -11 and the king the
// diagonal +11, so neither of those yields a candidate.  Candidates in order:
// 44 P, 34 N, 67 N, 37 B, 25 Q, 58 R, 66 K; by value: the queen and rook
// change places, equal knights keep theirs.
const Pieces RecapturePosition{{55, BottomRook}, {44, TopPawn}, {34, TopKnight}, {67, TopKnight}, {37, TopBishop},
                               {25, TopQueen}, {58, TopRook}, {66, TopKing}};

struct RecaptureCase {
    const char* name;
    Pieces pieces;
    int bound;
    int style;
    Pairs expected;  // empty: NoMoves
};

class QuiescenceRecaptures : public ::testing::TestWithParam<std::tuple<RecaptureCase, bool>> {};

TEST_P(QuiescenceRecaptures, LeastValuableAttackerFirst) {
    const auto& [c, top] = GetParam();
    const Sided side{top};
    auto pos = FromSquares(side.pieces(c.pieces));
    const std::uint8_t p = side.ply();
    SearchState state = QuietSearchState();
    state.BestScore[p] = 0;
    state.PlyBound[p] = static_cast<std::int16_t>(side.score(c.bound));
    for (int i = 0; i < 10; ++i) pos->Moves.promotion(i, p) = 9;
    const auto square = static_cast<std::uint8_t>(side.square(55));
    const auto style = static_cast<std::uint8_t>(c.style);
    const std::uint8_t last = top ? GenerateRecaptures<Side::Top>(*pos, state, style, square, p)
                                  : GenerateRecaptures<Side::Bottom>(*pos, state, style, square, p);
    if (c.expected.empty()) {
        EXPECT_EQ(last, NoMoves);
        return;
    }
    ASSERT_EQ(last, c.expected.size() - 1);
    EXPECT_EQ(PairsOf(*pos, p, last), side.moves(c.expected));
    for (int i = 0; i <= last; ++i) EXPECT_EQ(pos->Moves.promotion(i, p), side.promotion());
}

const Pairs AllRecaptures{{44, 55}, {34, 55}, {67, 55}, {37, 55}, {58, 55}, {25, 55}, {66, 55}};

INSTANTIATE_TEST_SUITE_P(
    Quiescence, QuiescenceRecaptures,
    ::testing::Combine(
        ::testing::Values(
            RecaptureCase{"AllAttackers", RecapturePosition, -32000, 2, AllRecaptures},
            // Margin 630 - 150 = 480 is not above 0 + 480: kept; 631 drops them.
            RecaptureCase{"MarginEqualKeeps", RecapturePosition, 630, 2, AllRecaptures},
            RecaptureCase{"MarginAboveDrops", RecapturePosition, 631, 2, {}},
            RecaptureCase{"Style4Keeps", RecapturePosition, 780, 4, AllRecaptures},
            RecaptureCase{"Style4Drops", RecapturePosition, 781, 4, {}},
            // A queen and a knight: the knight first.
            RecaptureCase{"KnightBeforeQueen",
                          {{55, BottomPawn}, {25, TopQueen}, {76, TopKnight}, {21, TopKing}},
                          -32000, 2, {{76, 55}, {25, 55}}},
            // Pieces that stand on the wrong line do not attack.
            RecaptureCase{"NoAttacker",
                          {{55, BottomRook}, {44, TopRook}, {45, TopBishop}, {21, TopKing}},
                          -32000, 2, {}}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<RecaptureCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + SideName(std::get<1>(info.param));
    });

}  // namespace
}  // namespace tarvolen
