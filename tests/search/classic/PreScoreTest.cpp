// Move pre-scoring: the score of every move (captures by their slot, quiet
// moves by the evaluation after the move with the en-prise and check
// corrections), the killer and hash overrides, the exchange sort, and what
// the pre-scoring leaves untouched.
//
// The static evaluation has its own tests; here the evaluation after a move
// is taken from Evaluate itself and only the corrections are worked out by
// hand.  Every case runs for the top side at the root (ply 1, Black with the
// board as set up) and for the bottom side at ply 2 (the same real position
// turned, Black then being the bottom side): the corrections change sign.
#include "search/classic/PreScore.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "eval/Evaluate.h"
#include "search/classic/PreScoreInternal.h"
#include "position/Generate.h"
#include "position/PositionFixture.h"

namespace tarvolen {
namespace {

using testing::InOrientation;
using testing::QuietSearchState;
using testing::SquareOf;

// Black: king h8, rook a8, knights b8 and e6.  White: king b3, knight d7,
// pawns b5 and d4.  White attacks: pawn b5 a6 and c6; pawn d4 c5 and e5;
// knight d7 b8, f8, b6, f6, c5, e5; king b3 a4, b4, c4, a3, c3, a2, b2, c2.
// White has no sliders, so no Black move uncovers an attack on its square.
constexpr const char* Position1 = "rn5k/3N4/4n3/1P6/3P4/1K6/8/8 b - - 0 1";

struct Root {
    std::unique_ptr<Position> pos;
    SearchState state = QuietSearchState();
    EvalState eval;
    SearchOptions settings;
    std::uint8_t flipped = 0;
    std::uint8_t ply = 1;
    int sign = 1;  // +1 when Black is the top side

    int square(const std::string& name) const { return SquareOf(flipped, name); }

    // Slot of a move given as "b8a6" in the list of the ply, or -1.
    int slotOf(const std::string& move) const {
        const int from = square(move.substr(0, 2)), to = square(move.substr(2, 2));
        for (int i = 0; i <= pos->LastMoveIndex[ply]; ++i)
            if (pos->Moves.from(i, ply) == from && pos->Moves.to(i, ply) == to) return i;
        return -1;
    }
    MovePair pair(const std::string& move) const {
        return MovePair{static_cast<std::uint8_t>(square(move.substr(0, 2))),
                        static_cast<std::uint8_t>(square(move.substr(2, 2)))};
    }
    std::string name(int slot) const {
        const auto named = [this](int s) {
            for (char f = 'a'; f <= 'h'; ++f)
                for (char r = '1'; r <= '8'; ++r)
                    if (SquareOf(flipped, std::string{f, r}) == s) return std::string{f, r};
            return std::string("??");
        };
        return named(pos->Moves.from(slot, ply)) + named(pos->Moves.to(slot, ply));
    }

    // The evaluation of the position after the move of 'slot', made on a
    // scratch ply with the full lazy window.
    int evaluateAfter(int slot) {
        constexpr std::uint8_t scratch = 40;
        pos->CastleRights[scratch] = pos->CastleRights[ply];
        pos->EpFile[scratch] = pos->EpFile[ply];
        pos->TopKingSquare[scratch] = pos->TopKingSquare[ply];
        pos->BottomKingSquare[scratch] = pos->BottomKingSquare[ply];
        testing::PlayAt(*pos, scratch, pos->Moves.from(slot, ply), pos->Moves.to(slot, ply),
                        pos->Moves.promotion(slot, ply));
        eval.LazyUpper = 32500;
        eval.LazyLower = -32500;
        const int value = Evaluate(*pos, eval, settings);
        RestorePosition(*pos, scratch);
        return value;
    }
};

// Black to move in the FEN: the top side at ply 1 as set up, the bottom side
// at ply 2 when turned.  Generates the list as the search would.
std::unique_ptr<Root> SetUpRoot(const char* fen, std::uint8_t flipped) {
    auto r = std::make_unique<Root>();
    r->pos = InOrientation(fen, flipped);
    r->flipped = flipped;
    r->ply = flipped == 0 ? 1 : 2;
    r->sign = flipped == 0 ? 1 : -1;
    Position& pos = *r->pos;
    if (r->ply == 2) {
        pos.CastleRights[2] = pos.CastleRights[1];
        pos.EpFile[2] = pos.EpFile[1];
        pos.TopKingSquare[2] = pos.TopKingSquare[1];
        pos.BottomKingSquare[2] = pos.BottomKingSquare[1];
        pos.TopInCheck[2] = pos.TopInCheck[1];
        pos.BottomInCheck[2] = pos.BottomInCheck[1];
    }
    pos.CurrentPly = r->ply;
    pos.LastMoveIndex[r->ply] = r->ply == 1 ? GenerateMoves<Side::Top>(pos, OrderingHintsAt(pos, r->state, 1), 1)
                                            : GenerateMoves<Side::Bottom>(pos, OrderingHintsAt(pos, r->state, 2), 2);
    return r;
}

std::string OrientationName(const ::testing::TestParamInfo<int>& info) {
    return info.param == 0 ? "TopAtRoot" : "BottomAtPly2";
}

// ---------------------------------------------------------------------------
// Scores

struct ScoreRow {
    const char* move;
    bool capture;
    int correction;  // quiet: added to the evaluation (top side's view)
    bool check;      // capture: gives check
};

// Corrections, top side's view: -5 on an attacked square, minus the moved
// piece's value above its cheapest attacker (capped at 1000), +4 for check.
const ScoreRow Position1Rows[] = {
    {"b8a6", false, -5 - (305 - 100), false},  // pawn b5
    {"b8c6", false, -5 - (305 - 100), false},  // pawn b5
    {"a8a7", false, 0, false},
    {"a8a6", false, -5 - (480 - 100), false},  // pawn b5
    {"a8a5", false, 0, false},
    {"a8a4", false, -5, false},      // only the king: 480 does not exceed 1000
    {"a8a3", false, -5 + 4, false},  // the king, and check along the third rank
    {"a8a2", false, -5, false},
    {"a8a1", false, 0, false},
    {"e6c5", false, -5 - (305 - 100) + 4, false},  // pawn d4 and knight d7; check
    {"e6f8", false, -5, false},  // knight d7: a knight for a knight
    {"e6f4", false, 0, false},
    {"e6g5", false, 0, false},
    {"e6d8", false, 0, false},
    {"e6g7", false, 0, false},
    {"e6c7", false, 0, false},
    {"h8g8", false, 0, false},
    {"h8h7", false, 0, false},
    {"h8g7", false, 0, false},
    {"b8d7", true, 0, false},
    {"e6d4", true, 0, true},  // the knight on d4 checks the king on b3
};

class PreScoreScores : public ::testing::TestWithParam<int> {};

TEST_P(PreScoreScores, CapturesBySlotQuietMovesByEvaluationAndCorrections) {
    auto r = SetUpRoot(Position1, static_cast<std::uint8_t>(GetParam()));
    Position& pos = *r->pos;
    const int last = pos.LastMoveIndex[r->ply];
    ASSERT_EQ(last, 20);
    // The generator puts the captures first: knight takes knight (-275), then
    // knight takes pawn (-70).
    ASSERT_EQ(r->slotOf("b8d7"), 0);
    ASSERT_EQ(r->slotOf("e6d4"), 1);

    prescore::MoveScores scores{};
    prescore::ScoreMoves(pos, r->state, r->eval, r->settings, scores);
    EXPECT_EQ(r->eval.LazyUpper, 32500);
    EXPECT_EQ(r->eval.LazyLower, -32500);

    std::set<int> seen;
    for (const ScoreRow& row : Position1Rows) {
        const int slot = r->slotOf(row.move);
        ASSERT_GE(slot, 0) << row.move;
        seen.insert(slot);
        int expected;
        if (row.capture)
            expected = r->sign * (20000 - slot + (row.check ? 4 : 0));
        else
            expected = r->evaluateAfter(slot) + r->sign * row.correction;
        EXPECT_EQ(scores[slot], expected) << row.move;
    }
    EXPECT_EQ(seen.size(), 21u);
}

INSTANTIATE_TEST_SUITE_P(PreScore, PreScoreScores, ::testing::Values(0, 1), OrientationName);

TEST_P(PreScoreScores, EnPassantCaptureIsScoredAsAQuietMove) {
    // Black pawn d4 takes e3 en passant: the square is empty, so the move is
    // scored by the evaluation; nothing attacks e3 and there is no check.
    auto r = SetUpRoot("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", static_cast<std::uint8_t>(GetParam()));
    Position& pos = *r->pos;
    const int slot = r->slotOf("d4e3");
    ASSERT_GE(slot, 0);
    prescore::MoveScores scores{};
    prescore::ScoreMoves(pos, r->state, r->eval, r->settings, scores);
    EXPECT_EQ(scores[slot], r->evaluateAfter(slot));
}

// The cheapest attacker of each kind.  Black: king a8, queen d4.  White:
// king h1, knight b1, bishop g7, rook f1, queen h5.  The queen's moves to
// c3 (knight b1), e5 (bishop g7 and queen h5: the bishop counts), f4 (rook
// f1), d5 (queen h5 only; and check along d5-h1) and e3 (nothing).
const ScoreRow CheapestAttackerRows[] = {
    {"d4c3", false, -5 - (960 - 305), false},
    {"d4e5", false, -5 - (960 - 310), false},
    {"d4f4", false, -5 - (960 - 480), false},
    {"d4d5", false, -5 + 4, false},
    {"d4e3", false, 0, false},
};

TEST_P(PreScoreScores, TheCheapestAttackerOfEachKindCounts) {
    auto r = SetUpRoot("k7/6B1/8/7Q/3q4/8/8/1N3R1K b - - 0 1", static_cast<std::uint8_t>(GetParam()));
    prescore::MoveScores scores{};
    prescore::ScoreMoves(*r->pos, r->state, r->eval, r->settings, scores);
    for (const ScoreRow& row : CheapestAttackerRows) {
        const int slot = r->slotOf(row.move);
        ASSERT_GE(slot, 0) << row.move;
        EXPECT_EQ(scores[slot], r->evaluateAfter(slot) + r->sign * row.correction) << row.move;
    }
}

struct OverrideRow {
    const char* name;
    const char* hash;
    const char* killer1;
    const char* killer2;
    const char* move;
    int score;  // top side's view
};

class PreScoreOverrides : public ::testing::TestWithParam<std::tuple<OverrideRow, int>> {};

TEST_P(PreScoreOverrides, LastMatchWins) {
    const auto& [row, flipped] = GetParam();
    auto r = SetUpRoot(Position1, static_cast<std::uint8_t>(flipped));
    const auto pairOrNone = [&](const char* m) { return m == nullptr ? MovePair{1, 1} : r->pair(m); };
    r->state.HashMove = row.hash == nullptr ? MovePair{21, 21} : r->pair(row.hash);
    r->state.Killer1[r->ply] = pairOrNone(row.killer1);
    r->state.Killer2[r->ply] = pairOrNone(row.killer2);
    prescore::MoveScores scores{};
    prescore::ScoreMoves(*r->pos, r->state, r->eval, r->settings, scores);
    const int slot = r->slotOf(row.move);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(scores[slot], r->sign * row.score);
}

INSTANTIATE_TEST_SUITE_P(
    PreScore, PreScoreOverrides,
    ::testing::Combine(::testing::Values(OverrideRow{"Killer2", nullptr, nullptr, "a8a4", "a8a4", 29998},
                                         OverrideRow{"Killer1", nullptr, "a8a4", nullptr, "a8a4", 29999},
                                         OverrideRow{"Killer1OverKiller2", nullptr, "a8a4", "a8a4", "a8a4", 29999},
                                         OverrideRow{"HashOverKiller1", "a8a4", "a8a4", nullptr, "a8a4", 30000},
                                         OverrideRow{"KillerOverCapture", nullptr, nullptr, "e6d4", "e6d4", 29998},
                                         OverrideRow{"HashOverCapture", "b8d7", nullptr, nullptr, "b8d7", 30000}),
                       ::testing::Values(0, 1)),
    [](const ::testing::TestParamInfo<std::tuple<OverrideRow, int>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == 0 ? "Top" : "Bottom");
    });

// ---------------------------------------------------------------------------
// Order

class PreScoreOrder : public ::testing::TestWithParam<int> {};

TEST_P(PreScoreOrder, HashKillersCapturesThenQuietMovesByScore) {
    auto r = SetUpRoot(Position1, static_cast<std::uint8_t>(GetParam()));
    Position& pos = *r->pos;
    r->state.HashMove = r->pair("a8a4");
    r->state.Killer1[r->ply] = r->pair("e6f4");
    r->state.Killer2[r->ply] = r->pair("h8g8");
    const auto before = std::make_unique<Position>(pos);

    PreScoreMoves(pos, r->state, r->eval, r->settings);

    // The board and every ply but the scratch plies 57..59 as they were.
    EXPECT_EQ(pos.SearchBoard, before->SearchBoard);
    for (int p = 0; p < PlyCount; ++p) {
        if (p >= 57 && p <= 59) continue;
        EXPECT_EQ(pos.CastleRights[p], before->CastleRights[p]) << p;
        EXPECT_EQ(pos.EpFile[p], before->EpFile[p]) << p;
        EXPECT_EQ(pos.TopKingSquare[p], before->TopKingSquare[p]) << p;
        EXPECT_EQ(pos.BottomKingSquare[p], before->BottomKingSquare[p]) << p;
        EXPECT_EQ(pos.LastMoveIndex[p], before->LastMoveIndex[p]) << p;
        for (int s = 0; s < BoardCells; ++s) ASSERT_EQ(pos.backup(s, p), before->backup(s, p)) << p << " " << s;
    }
    EXPECT_EQ(r->eval.LazyUpper, 32500);
    EXPECT_EQ(r->eval.LazyLower, -32500);

    // The hash move, Killer1, Killer2; then the captures: e6d4 (slot 1,
    // 19999 + 4 for the check) before b8d7 (slot 0, 20000).
    const int last = pos.LastMoveIndex[r->ply];
    ASSERT_EQ(last, 20);
    const std::vector<std::string> head{"a8a4", "e6f4", "h8g8", "e6d4", "b8d7"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r->name(i), head[i]) << "slot " << i;

    // Then every other move once, best first by the hand-corrected scores.
    std::set<std::string> names;
    int previous = 0;
    for (int i = 0; i <= last; ++i) {
        names.insert(r->name(i));
        if (i < 5) continue;
        int correction = 0;
        bool found = false;
        for (const ScoreRow& row : Position1Rows)
            if (r->name(i) == row.move) {
                correction = row.correction;
                found = true;
            }
        ASSERT_TRUE(found) << r->name(i);
        // The side to move's view: the top side's score, negated for the bottom side.
        const int score = r->sign * (r->evaluateAfter(i) + r->sign * correction);
        if (i > 5) {
            EXPECT_LE(score, previous) << r->name(i);
        }
        previous = score;
    }
    EXPECT_EQ(names.size(), 21u);
}

INSTANTIATE_TEST_SUITE_P(PreScore, PreScoreOrder, ::testing::Values(0, 1), OrientationName);

TEST(PreScoreSort, EqualScoresFollowTheExchangeProcedure) {
    // Slots A, B, C, D.  Top side with scores 5, 7, 5, 7: a = 3 exchanges
    // with C (5 < 7), giving A B D C; a = 2 (D, 7) exchanges with A, giving
    // D B A C; a = 1 (B) keeps.  A stable sort would give B D A C.
    // Bottom side with 7, 5, 7, 5 ends the same way: D B A C.
    struct Case {
        std::uint8_t ply;
        std::array<std::int16_t, 4> scores;
    };
    for (const Case& c : {Case{1, {5, 7, 5, 7}}, Case{2, {7, 5, 7, 5}}}) {
        auto pos = std::make_unique<Position>();
        testing::ClearPosition(*pos);
        pos->CurrentPly = c.ply;
        pos->LastMoveIndex[c.ply] = 3;
        for (int i = 0; i < 4; ++i) {
            pos->Moves.from(i, c.ply) = static_cast<std::uint8_t>(31 + i);
            pos->Moves.to(i, c.ply) = static_cast<std::uint8_t>(41 + i);
            pos->Moves.promotion(i, c.ply) = static_cast<std::uint8_t>(2 + i);
        }
        prescore::MoveScores scores{};
        for (int i = 0; i < 4; ++i) scores[i] = c.scores[i];
        prescore::SortByScore(*pos, scores);
        const std::vector<testing::Listed> expected{{34, 44, 5}, {32, 42, 3}, {31, 41, 2}, {33, 43, 4}};
        EXPECT_EQ(testing::ListOf(*pos, c.ply, 3), expected) << "ply " << int(c.ply);
    }
}

TEST(PreScoreUntouched, ListsOfFewerThanTwoMoves) {
    for (const std::uint8_t last : {std::uint8_t{0}, NoMoves}) {
        auto r = SetUpRoot(Position1, 0);
        Position& pos = *r->pos;
        pos.LastMoveIndex[1] = last;
        r->eval.LazyUpper = 123;
        r->eval.LazyLower = -123;
        const auto before = std::make_unique<Position>(pos);
        PreScoreMoves(pos, r->state, r->eval, r->settings);
        EXPECT_EQ(pos.Moves.From, before->Moves.From);
        EXPECT_EQ(pos.Moves.To, before->Moves.To);
        EXPECT_EQ(pos.SquareBackup, before->SquareBackup);
        EXPECT_EQ(r->eval.LazyUpper, 123);
        EXPECT_EQ(r->eval.LazyLower, -123);
    }
}

}  // namespace
}  // namespace tarvolen
