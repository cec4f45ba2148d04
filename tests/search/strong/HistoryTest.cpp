// What the strong search learns about quiet moves: the reward of the move
// that refutes a node and the malus of the quiet moves tried before it, the
// bounds of the counts, the killers of a ply, the counter move, the
// follow-up rows, and what a new turn and a new game keep of them.
#include "search/strong/History.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "position/PositionFixture.h"
#include "search/strong/Parameters.h"

namespace tarvolen::strong {
namespace {

using testing::FromFen;
using testing::SquareOf;

// A move by real square names, on a board that is not turned.
MovePair Named(std::string_view move) {
    return MovePair{static_cast<std::uint8_t>(SquareOf(0, move.substr(0, 2))),
                    static_cast<std::uint8_t>(SquareOf(0, move.substr(2, 2)))};
}

std::uint16_t Packed(std::string_view move) {
    const MovePair m = Named(move);
    return static_cast<std::uint16_t>(m.from * 256 + m.to);
}

constexpr int White = 1;  // the bottom side when the board is not turned
constexpr int Black = 0;

class HistoryTest : public ::testing::Test {
protected:
    HistoryTest() : history(std::make_unique<History>()), pos(FromFen(Fen)) { history->Clear(); }

    // White's quiet moves of the position below, on a fresh board.
    static constexpr std::string_view Fen = "4k3/8/8/8/8/8/3P4/1N2K1NR w K - 0 1";

    // The history score alone (no follow-up rows).
    int Score(int side, std::string_view move) const { return history->QuietScore(side, Named(move), 0, Continuation{}); }
    void Reward(int side, int ply, int depth, std::string_view move, const std::vector<std::string_view>& tried = {},
                const Continuation& c = Continuation{}) {
        std::vector<std::uint16_t> packed;
        for (std::string_view t : tried) packed.push_back(Packed(t));
        history->RewardQuiet(side, ply, depth, Named(move), c, pos->SearchBoard, packed.data(),
                             static_cast<int>(packed.size()));
    }

    std::unique_ptr<History> history;
    std::unique_ptr<Position> pos;
};

TEST_F(HistoryTest, TheRefutationGainsDepthSquaredAndTheMovesTriedBeforeLoseAsMuch) {
    struct Case {
        int depth;
        int bonus;
    };
    const Case cases[] = {
        {1, 1}, {3, 9}, {12, 144}, {20, HistoryBonusLimit}, {21, HistoryBonusLimit}, {60, HistoryBonusLimit},
    };
    for (const Case& c : cases) {
        history->Clear();
        Reward(White, 4, c.depth, "g1f3", {"d2d4", "b1c3"});
        EXPECT_EQ(Score(White, "g1f3"), c.bonus) << c.depth;
        EXPECT_EQ(Score(White, "d2d4"), -c.bonus) << c.depth;
        EXPECT_EQ(Score(White, "b1c3"), -c.bonus) << c.depth;
        // Moves not tried, and the other side's, are left alone.
        EXPECT_EQ(Score(White, "d2d3"), 0) << c.depth;
        EXPECT_EQ(Score(Black, "g1f3"), 0) << c.depth;
    }
}

TEST_F(HistoryTest, ACountGrowsEverMoreSlowlyTowardsTheLimitAndNeverPassesIt) {
    // Each step adds bonus - h x bonus / limit.
    Reward(White, 4, 20, "g1f3");
    EXPECT_EQ(Score(White, "g1f3"), 400);
    Reward(White, 4, 20, "g1f3");
    EXPECT_EQ(Score(White, "g1f3"), 400 + 400 - 400 * 400 / HistoryLimit);
    for (const int side : {White, Black}) {
        history->Clear();
        int previousUp = 0, previousDown = 0;
        for (int i = 0; i < 2000; ++i) {
            Reward(side, 4, 30, "e1f1", {"e1f2"});
            const int up = Score(side, "e1f1"), down = Score(side, "e1f2");
            ASSERT_GE(up, previousUp) << i;
            ASSERT_LE(up, HistoryLimit) << i;
            ASSERT_LE(down, previousDown) << i;
            ASSERT_GE(down, -HistoryLimit) << i;
            previousUp = up;
            previousDown = down;
        }
        // The bounds are reached, not merely approached from afar.
        EXPECT_GT(previousUp, HistoryLimit - HistoryBonusLimit) << side;
        EXPECT_LT(previousDown, -HistoryLimit + HistoryBonusLimit) << side;
        // A count at a bound comes back at once.
        Reward(side, 4, 30, "e1f2", {"e1f1"});
        EXPECT_LT(Score(side, "e1f1"), previousUp) << side;
        EXPECT_GT(Score(side, "e1f2"), previousDown) << side;
    }
}

TEST_F(HistoryTest, TheNewRefutationBecomesTheFirstKillerAndTheOldOneTheSecond) {
    struct Step {
        const char* move;
        const char* first;
        const char* second;  // nullptr: no second killer yet
    };
    const Step steps[] = {
        {"g1f3", "g1f3", nullptr},
        {"d2d4", "d2d4", "g1f3"},
        {"d2d4", "d2d4", "g1f3"},  // the first killer again: no change
        {"g1f3", "g1f3", "d2d4"},
        {"b1c3", "b1c3", "g1f3"},
    };
    for (const Step& s : steps) {
        Reward(White, 7, 3, s.move);
        EXPECT_EQ(history->Killer(7, 0), Named(s.first)) << s.move;
        EXPECT_EQ(history->Killer(7, 1), s.second == nullptr ? NoMove : Named(s.second)) << s.move;
    }
    // Other plies have none.
    for (const int ply : {1, 6, 8, PlyCount - 1}) {
        EXPECT_EQ(history->Killer(ply, 0), NoMove) << ply;
        EXPECT_EQ(history->Killer(ply, 1), NoMove) << ply;
    }
}

TEST_F(HistoryTest, TheRefutationIsTheCounterMoveOfTheMoveBeforeIt) {
    const Square e5 = static_cast<Square>(SquareOf(0, "e5"));
    const Square d5 = static_cast<Square>(SquareOf(0, "d5"));
    Continuation afterPawn;
    afterPawn.previousPiece = TopPawn;
    afterPawn.previousTo = e5;
    Continuation afterKnight;
    afterKnight.previousPiece = TopKnight;
    afterKnight.previousTo = e5;
    EXPECT_EQ(history->Counter(afterPawn), NoMove);

    Reward(White, 5, 4, "d2d4", {}, afterPawn);
    EXPECT_EQ(history->Counter(afterPawn), Named("d2d4"));
    // Another man, or another square: another counter move.
    EXPECT_EQ(history->Counter(afterKnight), NoMove);
    Continuation elsewhere = afterPawn;
    elsewhere.previousTo = d5;
    EXPECT_EQ(history->Counter(elsewhere), NoMove);
    // The latest refutation replaces it, at whatever ply.
    Reward(White, 9, 2, "g1f3", {}, afterPawn);
    EXPECT_EQ(history->Counter(afterPawn), Named("g1f3"));
    // After a null move or at the root there is no move before: nothing is
    // stored, and none is given.
    Reward(White, 5, 4, "b1c3", {}, Continuation{});
    EXPECT_EQ(history->Counter(Continuation{}), NoMove);
    EXPECT_EQ(history->Counter(afterPawn), Named("g1f3"));
}

TEST_F(HistoryTest, FollowUpRowsLearnBesideTheHistoryAndAddToTheScore) {
    // The moves one and two plies before: Black's knight to f6, White's
    // pawn to d4.
    Continuation c;
    c.previousPiece = TopKnight;
    c.previousTo = static_cast<Square>(SquareOf(0, "f6"));
    c.after1 = history->FollowUpRow(TopKnight, c.previousTo);
    c.after2 = history->FollowUpRow(BottomPawn, static_cast<Square>(SquareOf(0, "d4")));
    ASSERT_NE(c.after1, nullptr);
    ASSERT_NE(c.after2, nullptr);
    EXPECT_NE(c.after1, c.after2);
    EXPECT_EQ(history->FollowUpRow(Empty, c.previousTo), nullptr);

    const Board& b = pos->SearchBoard;
    const int knight = PieceSquare(b[SquareOf(0, "g1")], SquareOf(0, "f3"));
    const int pawn = PieceSquare(b[SquareOf(0, "d2")], SquareOf(0, "d3"));
    Reward(White, 3, 10, "g1f3", {"d2d3"}, c);
    EXPECT_EQ(c.after1[knight], 100);
    EXPECT_EQ(c.after2[knight], 100);
    EXPECT_EQ(c.after1[pawn], -100);
    EXPECT_EQ(c.after2[pawn], -100);
    // The score adds the rows that are given.
    EXPECT_EQ(history->QuietScore(White, Named("g1f3"), knight, c), 300);
    Continuation oneRow = c;
    oneRow.after2 = nullptr;
    EXPECT_EQ(history->QuietScore(White, Named("g1f3"), knight, oneRow), 200);
    EXPECT_EQ(history->QuietScore(White, Named("d2d3"), pawn, c), -300);
    // The rows of other moves before are untouched.
    const std::int16_t* other = history->FollowUpRow(TopKnight, static_cast<Square>(SquareOf(0, "c6")));
    EXPECT_EQ(other[knight], 0);
    // A row's count stays inside its bounds as the history's does.
    for (int i = 0; i < 2000; ++i) Reward(White, 3, 30, "g1f3", {"d2d3"}, c);
    EXPECT_LE(c.after1[knight], HistoryLimit);
    EXPECT_GT(c.after1[knight], HistoryLimit - HistoryBonusLimit);
    EXPECT_GE(c.after1[pawn], -HistoryLimit);
    EXPECT_LT(c.after1[pawn], -HistoryLimit + HistoryBonusLimit);
}

TEST_F(HistoryTest, ANewTurnMovesTheKillersTwoPliesUpAndHalvesTheCounts) {
    Continuation c;
    c.previousPiece = TopPawn;
    c.previousTo = static_cast<Square>(SquareOf(0, "e5"));
    c.after1 = history->FollowUpRow(TopPawn, c.previousTo);
    const int knight = PieceSquare(BottomKnight, SquareOf(0, "f3"));
    Reward(White, 3, 10, "d2d4");
    Reward(White, 3, 10, "g1f3", {"d2d3"}, c);  // killers of ply 3: g1f3, d2d4
    Reward(White, 5, 2, "b1c3");                 // of ply 5: b1c3
    Reward(Black, 4, 3, "e1f1", {"e1f2"});
    history->StartTurn();
    // The killers of ply p + 2 are those of ply p now.
    EXPECT_EQ(history->Killer(1, 0), Named("g1f3"));
    EXPECT_EQ(history->Killer(1, 1), Named("d2d4"));
    EXPECT_EQ(history->Killer(3, 0), Named("b1c3"));
    EXPECT_EQ(history->Killer(3, 1), NoMove);
    EXPECT_EQ(history->Killer(5, 0), NoMove);
    // Every count is halved (towards zero); the counter move stays.
    EXPECT_EQ(Score(White, "g1f3"), 50);
    EXPECT_EQ(Score(White, "d2d4"), 50);
    EXPECT_EQ(Score(White, "d2d3"), -50);
    EXPECT_EQ(Score(White, "b1c3"), 2);
    EXPECT_EQ(Score(Black, "e1f1"), 4);
    EXPECT_EQ(Score(Black, "e1f2"), -4);
    EXPECT_EQ(c.after1[knight], 50);
    EXPECT_EQ(history->Counter(c), Named("g1f3"));
}

TEST_F(HistoryTest, ANewGameForgetsEverything) {
    Continuation c;
    c.previousPiece = TopPawn;
    c.previousTo = static_cast<Square>(SquareOf(0, "e5"));
    c.after1 = history->FollowUpRow(TopPawn, c.previousTo);
    const int knight = PieceSquare(BottomKnight, SquareOf(0, "f3"));
    Reward(White, 3, 10, "g1f3", {"d2d3"}, c);
    history->Clear();
    EXPECT_EQ(history->Killer(3, 0), NoMove);
    EXPECT_EQ(history->Counter(c), NoMove);
    EXPECT_EQ(Score(White, "g1f3"), 0);
    EXPECT_EQ(Score(White, "d2d3"), 0);
    EXPECT_EQ(c.after1[knight], 0);
}

}  // namespace
}  // namespace tarvolen::strong
