// The census the evaluation takes first: the fast one (from the board's bit
// planes) against the plain square-by-square walk, on boards of every
// density and any mix of men, and a few boards worked out by hand.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "eval/Census.h"

namespace tarvolen::testing {
namespace {

constexpr PieceCode Men[12] = {TopPawn,    TopKnight,    TopBishop,    TopRook,    TopQueen,    TopKing,
                               BottomPawn, BottomKnight, BottomBishop, BottomRook, BottomQueen, BottomKing};

// Fills the whole array with Border first, so cells outside the 64 playing squares stay Border,
// then clears the 64 squares that SquareOfIdx maps to.
Board EmptyBoard() {
    Board board;
    board.fill(Border);
    for (int idx = 0; idx < 64; ++idx) board[SquareOfIdx(idx)] = Empty;
    return board;
}

// Every failure message carries the 64 cell codes, row by row with "/" after each eighth, so the
// board at fault can be rebuilt from the log.
void ExpectSameCensus(const Census& expected, const Census& actual, const Board& board) {
    std::string cells;
    for (int idx = 0; idx < 64; ++idx) cells += std::to_string(board[SquareOfIdx(idx)]) + (idx % 8 == 7 ? "/" : " ");
    EXPECT_EQ(actual.material, expected.material) << cells;
    EXPECT_EQ(actual.men, expected.men) << cells;
    for (const PieceCode code : Men) EXPECT_EQ(actual.byCode[code], expected.byCode[code]) << "code " << int{code} << ": " << cells;
    EXPECT_EQ(actual.topMen, expected.topMen) << cells;
    EXPECT_EQ(actual.bottomMen, expected.bottomMen) << cells;
}

TEST(EvalCensus, HandCountedBoards) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, PieceCode>> men;  // idx, code
        int material;
    };
    // Each case lists idx and code pairs and the expected material; for example, two top queens
    // give 2 x 960 = 1920.
    const Case cases[] = {
        {"empty board", {}, 0},
        {"kings only", {{4, TopKing}, {60, BottomKing}}, 0},
        {"top queen on the first and last idx", {{0, TopQueen}, {63, TopQueen}}, 1920},
        {"bottom rook and two pawns", {{8, BottomRook}, {9, BottomPawn}, {55, BottomPawn}}, -680},
        {"minor pieces", {{20, TopKnight}, {21, TopBishop}, {40, BottomBishop}}, 305},
        // Nine queens and seven kings: no real board, and the sum wraps to 16 bits.
        {"many queens", {{0, TopQueen}, {1, TopQueen}, {2, TopQueen}, {3, TopQueen}, {4, TopQueen}, {5, TopQueen},
                          {6, TopQueen}, {7, TopQueen}, {8, TopQueen}, {9, TopKing}, {10, TopKing}, {11, TopKing},
                          {12, TopKing}, {13, TopKing}, {14, TopKing}, {15, TopKing}},
         static_cast<std::int16_t>(9 * 960 + 7 * 5000)},
    };
    for (const Case& c : cases) {
        Board board = EmptyBoard();
        // Holds the expected square set for each code, one IdxBit per placed man, built alongside
        // the board.
        MenByCode sets{};
        for (const auto& [idx, code] : c.men) {
            board[SquareOfIdx(idx)] = code;
            sets[code] |= IdxBit(idx);
        }
        Census census;
        TakeCensus(board, census);
        EXPECT_EQ(census.material, c.material) << c.what;
        // men counts every listed entry, kings included.
        EXPECT_EQ(census.men, static_cast<int>(c.men.size())) << c.what;
        for (const PieceCode code : Men) EXPECT_EQ(census.byCode[code], sets[code]) << c.what << ", code " << int{code};
        SquareSet top = 0, bottom = 0;
        // Builds each side's set as the union of six codes counted up from its pawn code, so each
        // side's codes must run consecutively from the pawn.
        for (int k = 0; k < 6; ++k) {
            top |= sets[TopPawn + k];
            bottom |= sets[BottomPawn + k];
        }
        EXPECT_EQ(census.topMen, top) << c.what;
        EXPECT_EQ(census.bottomMen, bottom) << c.what;
    }
}

TEST(EvalCensus, FastCensusMatchesSquareWalk) {
    // A fixed seed makes every run draw the same boards, so a failure can be reproduced.
    std::mt19937 rng(31337u);
    for (int i = 0; i < 20000; ++i) {
        Board board = EmptyBoard();
        // Densities from empty to full; now and then one kind crowds the board.
        const int density = static_cast<int>(rng() % 101);
        // On about one board in eight, every filled square gets the single crowdCode instead of a
        // random man.
        const bool crowd = rng() % 8 == 0;
        const PieceCode crowdCode = Men[rng() % 12];
        for (int idx = 0; idx < 64; ++idx)
            if (static_cast<int>(rng() % 100) < density) board[SquareOfIdx(idx)] = crowd ? crowdCode : Men[rng() % 12];
        Census plain, fast;
        TakeCensusBySquares(board, plain);
        TakeCensus(board, fast);
        ExpectSameCensus(plain, fast, board);
        // Stops at the first mismatch so one fault does not repeat across all 20000 boards.
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace tarvolen::testing
