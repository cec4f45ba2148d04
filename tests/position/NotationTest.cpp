// Coordinate and algebraic move texts with real square names, in both
// orientations of the board.
#include "position/Notation.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "position/PositionFixture.h"

namespace tarvolen {
namespace {

using testing::CodeOf;
using testing::FromSquares;
using testing::InOrientation;
using testing::SquareOf;

// With Flipped 0 a real square maps to 21 + 10·(7 − rank) + file, so e2 is 21 + 60 + 4 = 85 and e4
// is 21 + 40 + 4 = 65. With Flipped 1 it maps to 21 + 10·rank + (7 − file), so e2 is 21 + 10 + 3 =
// 34, and the same internal pair 21→98 now reads h1a8.
TEST(MoveToText, RealSquaresInBothOrientations) {
    auto pos = FromSquares({});
    EXPECT_EQ(MoveToText(*pos, 85, 65).str(), "e2e4");
    EXPECT_EQ(MoveToText(*pos, 21, 98).str(), "a8h1");
    // The board holds no pieces, so changing Flipped alone changes only how the squares are named.
    pos->Flipped = 1;
    EXPECT_EQ(MoveToText(*pos, 34, 54).str(), "e2e4");
    EXPECT_EQ(MoveToText(*pos, 21, 98).str(), "h1a8");
}

// Each case names a real position and a real move; the test derives the internal squares and piece
// codes itself, so one table serves both orientations.
struct SanCase {
    const char* name;
    const char* fen;
    const char* move;
    char promotion;  // piece letter of the mover's colour, or 0
    const char* expected;
};

// The int in the tuple is the orientation, 0 or 1, supplied by the Combine below.
class Algebraic : public ::testing::TestWithParam<std::tuple<SanCase, int>> {};

TEST_P(Algebraic, Text) {
    const auto& [c, flippedValue] = GetParam();
    const auto flipped = static_cast<std::uint8_t>(flippedValue);
    auto pos = InOrientation(c.fen, flipped);
    const std::string move = c.move;
    // The squares are looked up in the same orientation the position was built in, so "e2e4" means
    // the same real move on either board.
    const int from = SquareOf(flipped, move.substr(0, 2));
    const int to = SquareOf(flipped, move.substr(2, 2));
    // A promotion of 0 is passed through unchanged; the PromotionPushToQueen case and the
    // PromotionText table expect it to read as a queen.
    int promotion = 0;
    if (c.promotion != 0) {
        // The table gives the promotion letter in lower case, and the mover's colour is read from
        // the board. For a white pawn with Flipped 0, CodeOf gives 'P' as 11, so 'r' becomes 'R'
        // and code 14. With Flipped 1 White is the top side and 'R' becomes 4.
        const bool whiteMover = pos->SearchBoard[from] == CodeOf(flipped, 'P');
        promotion = CodeOf(flipped, whiteMover ? static_cast<char>(c.promotion - 'a' + 'A') : c.promotion);
    }
    EXPECT_EQ(MoveToSan(*pos, static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to),
                        static_cast<std::uint8_t>(promotion))
                  .str(),
              c.expected);
}

// The expected texts pin down several rules. A second piece with the same code that can also reach
// the square brings in the long form with the from-square ("Nb1-d2", "Nb1xd2"). Pieces of the
// other colour, another kind or a blocked line do not. En passant adds "ep", a king's two-column
// step is castling, and no check sign is written.
const SanCase SanCases[] = {
    {"PawnPush", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4", 0, "e4"},
    {"PawnCapture", "4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e4d5", 0, "exd5"},
    {"EnPassant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 0, "exd6ep"},
    {"BlackEnPassant", "4k3/8/8/8/3pP3/8/8/4K3 b - e3", "d4e3", 0, "dxe3ep"},
    {"PromotionCaptureToKnight", "4k3/8/8/8/8/8/4p3/3RK3 b - -", "e2d1", 'n', "exd1=N"},
    {"PromotionPushToQueen", "k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8", 0, "e8=Q"},
    {"PromotionToRook", "k7/4P3/8/8/8/8/8/4K3 w - -", "e7e8", 'r', "e8=R"},
    {"PromotionToBishop", "4k3/8/8/8/8/8/p7/4K3 b - -", "a2a1", 'b', "a1=B"},
    {"TwoKnights", "4k3/8/8/8/8/5N2/8/1N2K3 w - -", "b1d2", 0, "Nb1-d2"},
    {"TwoKnightsCapture", "4k3/8/8/8/8/5N2/3p4/1N2K3 w - -", "b1d2", 0, "Nb1xd2"},
    {"OneKnight", "4k3/8/8/8/8/8/8/1N2K3 w - -", "b1d2", 0, "Nd2"},
    {"KnightsOfOtherColour", "4k3/8/8/8/8/5n2/8/1N2K3 w - -", "b1d2", 0, "Nd2"},
    {"TwoRooks", "4k3/8/8/8/8/8/8/R6R w - -", "a1d1", 0, "Ra1-d1"},
    {"TwoRooksOneBlocked", "4k3/8/8/8/8/8/8/R4B1R w - -", "a1d1", 0, "Rd1"},
    {"TwoRooksOnAFile", "r3k3/8/8/8/8/8/8/r3K3 b - -", "a8a4", 0, "Ra8-a4"},
    {"TwoBishops", "4k3/8/8/8/8/4B3/8/2B1K3 w - -", "c1d2", 0, "Bc1-d2"},
    {"TwoQueensDiagonalAndFile", "4k3/8/8/7Q/8/8/8/3Q2K1 w - -", "d1e2", 0, "Qd1-e2"},
    {"TwoQueensCapture", "4k3/8/8/3p3Q/8/8/8/3Q2K1 w - -", "d1d5", 0, "Qd1xd5"},
    {"QueenAndRookAreDifferentPieces", "4k3/8/8/8/8/8/8/R2Q2K1 w - -", "d1b1", 0, "Qb1"},
    {"KingCapture", "4k3/8/8/8/8/8/3p4/4K3 w - -", "e1d2", 0, "Kxd2"},
    {"WhiteCastlesKingSide", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", 0, "O-O"},
    {"WhiteCastlesQueenSide", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", 0, "O-O-O"},
    {"BlackCastlesKingSide", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", 0, "O-O"},
    {"BlackCastlesQueenSide", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", 0, "O-O-O"},
    {"RookFromE1ToG1IsNotCastling", "4k3/8/8/8/8/8/8/4R1K1 w - -", "e1f1", 0, "Rf1"},
    {"RookE1G1", "4k3/8/8/8/8/8/8/K3R3 w - -", "e1g1", 0, "Rg1"},
    {"NoCheckSign", "4k3/8/8/8/8/8/8/R3K3 w - -", "a1a8", 0, "Ra8"},
};

// Every case runs once as set up and once turned; the name generator appends _AsSetUp or _Turned,
// so a failure names both the case and the orientation.
INSTANTIATE_TEST_SUITE_P(Cases, Algebraic, ::testing::Combine(::testing::ValuesIn(SanCases), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<SanCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 0 ? "_AsSetUp" : "_Turned");
                         });

// The promotion here is a raw piece code rather than a letter, to check how MoveToSan reads each
// code.
struct PromotionTextCase {
    int promotion;
    const char* expected;
};

class PromotionText : public ::testing::TestWithParam<PromotionTextCase> {};

// Codes 2..4 and 12..14 are the same kinds for the top and bottom side and give the same letter.
// Codes 0, 5 and 9 all give a queen.
TEST_P(PromotionText, ByCodeOfEitherSide) {
    // A top pawn (Black, Flipped 0) taking from e2 (85) to d1 (94).
    auto pos = FromSquares({{85, TopPawn}, {94, BottomRook}});
    // The bottom rook on d1 makes this a capture, hence "exd1".
    EXPECT_EQ(MoveToSan(*pos, 85, 94, static_cast<std::uint8_t>(GetParam().promotion)).str(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PromotionText,
                         ::testing::Values(PromotionTextCase{2, "exd1=N"}, PromotionTextCase{12, "exd1=N"},
                                           PromotionTextCase{3, "exd1=B"}, PromotionTextCase{13, "exd1=B"},
                                           PromotionTextCase{4, "exd1=R"}, PromotionTextCase{14, "exd1=R"},
                                           PromotionTextCase{0, "exd1=Q"}, PromotionTextCase{5, "exd1=Q"},
                                           PromotionTextCase{9, "exd1=Q"}));

// With Flipped 1 the top side is White. The rook on 21 is h1, and the king moving from 24 to 22 is
// kingside castling, although the internal square numbers fall rather than rise.
TEST(Algebraic, TurnedTopKingCastles) {
    // With Flipped 1 square 24 is e1 and 22 is g1.
    auto pos = FromSquares({{24, TopKing}, {21, TopRook}});
    pos->Flipped = 1;
    EXPECT_EQ(MoveToText(*pos, 24, 22).str(), "e1g1");
    EXPECT_EQ(MoveToSan(*pos, 24, 22, 0).str(), "O-O");
}

}  // namespace
}  // namespace tarvolen
