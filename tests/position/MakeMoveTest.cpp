// Make and unmake: board changes, castling rights, en-passant column and king
// squares of the next ply, and the exact undo.  Cases are written in real
// chess terms and run with the board as set up and turned.
#include "position/MakeMove.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "position/Generate.h"
#include "position/PositionFixture.h"

namespace tarvolen {
namespace {

using testing::CastleOf;
using testing::CodeOf;
using testing::FromFen;
using testing::FromSquares;
using testing::InOrientation;
using testing::SquareOf;

// One move in real chess terms: the board after it is the board before with only the listed
// squares changed, together with the castling rights and en-passant file expected at ply 2.
struct MakeCase {
    const char* name;
    const char* fen;
    const char* move;
    char promotion;  // 'n', 'b', 'r', 'q' or 0
    std::vector<std::pair<const char*, char>> changed;  // squares after the move ('.' empty)
    const char* castleAfter;                           // FEN letters
    char epAfter;                                      // file letter, or 0 for none
};

// The int in the tuple is the orientation: 0 as set up, 1 turned.
class MakeAndUnmake : public ::testing::TestWithParam<std::tuple<MakeCase, int>> {};

TEST_P(MakeAndUnmake, BoardStateAndUndo) {
    const auto& [c, flippedValue] = GetParam();
    const auto flipped = static_cast<std::uint8_t>(flippedValue);
    auto pos = InOrientation(c.fen, flipped);
    const std::string move = c.move;
    // SquareOf maps an algebraic square to the internal square of this orientation, so the same
    // case string names a different cell when turned.
    const int from = SquareOf(flipped, move.substr(0, 2));
    const int to = SquareOf(flipped, move.substr(2, 2));
    // The promotion code of the mover's side.
    int promotion = 0;
    if (c.promotion != 0) {
        const bool moverTop = IsTopPiece[pos->SearchBoard[from]] != 0;
        // The lowercase letter is used when the mover's top-ness matches Flipped being 0, since
        // Black is on top as set up; a White pawn is bottom as set up and top when turned, and
        // gets the uppercase letter both times.
        const char letter = moverTop == (flipped == 0) ? c.promotion : static_cast<char>(c.promotion - 'a' + 'A');
        promotion = CodeOf(flipped, letter);
    }
    // Kept so both undo paths can be compared with the board as it was.
    const Board before = pos->SearchBoard;
    testing::PlayAt(*pos, 1, from, to, promotion);

    Board expected = before;
    // Only the listed squares may differ; any other change, such as a rook left on its corner
    // after castling, fails the whole-board comparison.
    for (const auto& [square, letter] : c.changed) expected[SquareOf(flipped, square)] = CodeOf(flipped, letter);
    EXPECT_EQ(pos->SearchBoard, expected);
    EXPECT_EQ(pos->CastleRights[2], CastleOf(flipped, c.castleAfter));
    // 10 means no column; turning mirrors files, so 'e' expects 4 as set up and 3 turned.
    const int ep = c.epAfter == 0 ? 10 : (flipped == 0 ? c.epAfter - 'a' : 7 - (c.epAfter - 'a'));
    EXPECT_EQ(pos->EpFile[2], ep);
    // Both king squares of ply 2 must match a scan of the board, including the king that did not
    // move.
    EXPECT_EQ(pos->TopKingSquare[2], FindKing<Side::Top>(pos->SearchBoard));
    EXPECT_EQ(pos->BottomKingSquare[2], FindKing<Side::Bottom>(pos->SearchBoard));

    // The played move is undone as slot 0 of ply 1, and both undo paths are checked: first
    // UnmakeMove, then a fresh make undone by restoring ply 1's backup.
    UnmakeMove(*pos, 0, 1);
    EXPECT_EQ(pos->SearchBoard, before) << "unmake";
    MakeMove(*pos, 0, 1);
    RestorePosition(*pos, 1);
    EXPECT_EQ(pos->SearchBoard, before) << "restore";
}

// A column is expected only after a double step that lands beside an enemy pawn, edge files
// included. Castling clears both of the mover's rights. A rook leaving or taken on its corner
// clears that corner's right, and a rook reaching its own corner restores nothing.
const MakeCase MakeCases[] = {
    {"WhiteDoubleStepAlone", "4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e4", 0, {{"e2", '.'}, {"e4", 'P'}}, "-", 0},
    {"WhiteDoubleStepBesideBlackPawn", "4k3/8/8/8/5p2/8/4P3/4K3 w - -", "e2e4", 0, {{"e2", '.'}, {"e4", 'P'}}, "-", 'e'},
    {"WhiteDoubleStepBesideOwnPawn", "4k3/8/8/8/5P2/8/4P3/4K3 w - -", "e2e4", 0, {{"e2", '.'}, {"e4", 'P'}}, "-", 0},
    {"BlackDoubleStepBesideWhitePawn", "4k3/3p4/8/4P3/8/8/8/4K3 b - -", "d7d5", 0, {{"d7", '.'}, {"d5", 'p'}}, "-", 'd'},
    {"BlackDoubleStepOnEdge", "4k3/p7/8/1P6/8/8/8/4K3 b - -", "a7a5", 0, {{"a7", '.'}, {"a5", 'p'}}, "-", 'a'},
    {"BlackSingleStep", "4k3/3p4/8/2P5/8/8/8/4K3 b - -", "d7d6", 0, {{"d7", '.'}, {"d6", 'p'}}, "-", 0},
    {"BlackTakesEnPassant", "4k3/8/8/8/3pP3/8/8/4K3 b - e3", "d4e3", 0, {{"d4", '.'}, {"e4", '.'}, {"e3", 'p'}}, "-", 0},
    {"WhiteTakesEnPassant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 0, {{"e5", '.'}, {"d5", '.'}, {"d6", 'P'}}, "-", 0},
    {"PawnCaptureIsNotEnPassant", "4k3/8/3p4/4P3/8/8/8/4K3 w - -", "e5d6", 0, {{"e5", '.'}, {"d6", 'P'}}, "-", 0},
    {"BlackPromotesToBishop", "4k3/8/8/8/8/8/4p3/K7 b - -", "e2e1", 'b', {{"e2", '.'}, {"e1", 'b'}}, "-", 0},
    {"BlackPromotesByDefaultToQueen", "4k3/8/8/8/8/8/4p3/K7 b - -", "e2e1", 0, {{"e2", '.'}, {"e1", 'q'}}, "-", 0},
    {"WhitePromotesToKnightTakingRook", "3rk3/4P3/8/8/8/8/8/K7 w - -", "e7d8", 'n', {{"e7", '.'}, {"d8", 'N'}}, "-", 0},
    {"WhitePromotesToRook", "4k3/P7/8/8/8/8/8/4K3 w - -", "a7a8", 'r', {{"a7", '.'}, {"a8", 'R'}}, "-", 0},
    {"BlackCastlesKingSide", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", 0,
     {{"e8", '.'}, {"h8", '.'}, {"g8", 'k'}, {"f8", 'r'}}, "KQ", 0},
    {"BlackCastlesQueenSide", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", 0,
     {{"e8", '.'}, {"a8", '.'}, {"c8", 'k'}, {"d8", 'r'}}, "KQ", 0},
    {"WhiteCastlesKingSide", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", 0,
     {{"e1", '.'}, {"h1", '.'}, {"g1", 'K'}, {"f1", 'R'}}, "kq", 0},
    {"WhiteCastlesQueenSide", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", 0,
     {{"e1", '.'}, {"a1", '.'}, {"c1", 'K'}, {"d1", 'R'}}, "kq", 0},
    {"WhiteKingStepLosesBoth", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1e2", 0, {{"e1", '.'}, {"e2", 'K'}}, "kq", 0},
    {"BlackKingStepLosesBoth", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8d8", 0, {{"e8", '.'}, {"d8", 'k'}}, "KQ", 0},
    {"BlackRookLeavesH8", "r3k2r/8/8/8/8/8/8/R3K2R b Kkq -", "h8h5", 0, {{"h8", '.'}, {"h5", 'r'}}, "Kq", 0},
    {"BlackRookLeavesA8", "r3k2r/8/8/8/8/8/8/R3K2R b Kkq -", "a8a5", 0, {{"a8", '.'}, {"a5", 'r'}}, "Kk", 0},
    {"WhiteRookLeavesA1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a5", 0, {{"a1", '.'}, {"a5", 'R'}}, "Kkq", 0},
    {"WhiteRookLeavesH1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h5", 0, {{"h1", '.'}, {"h5", 'R'}}, "Qkq", 0},
    {"RookLeavesCornerWithoutThatRight", "r3k2r/8/8/8/8/8/8/R3K2R b Qq -", "h8h5", 0, {{"h8", '.'}, {"h5", 'r'}}, "Qq", 0},
    {"RookReturningToOwnCornerGainsNothing", "r3k3/8/8/7r/8/8/8/4K3 b q -", "h5h8", 0, {{"h5", '.'}, {"h8", 'r'}}, "q", 0},
    // A rook taken on its corner takes its side's right with it.
    {"WhiteRookTakesRookOnH8", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8", 0, {{"h1", '.'}, {"h8", 'R'}}, "Qq", 0},
    {"WhiteKnightTakesRookOnA8", "r3k2r/8/1N6/8/8/8/8/4K3 w kq -", "b6a8", 0, {{"b6", '.'}, {"a8", 'N'}}, "k", 0},
    {"BlackBishopTakesRookOnH1", "4k3/8/8/8/8/8/6b1/R3K2R b KQ -", "g2h1", 0, {{"g2", '.'}, {"h1", 'b'}}, "Q", 0},
    {"BlackQueenTakesRookOnA1", "4k3/8/8/8/8/8/1q6/R3K2R b KQ -", "b2a1", 0, {{"b2", '.'}, {"a1", 'q'}}, "K", 0},
    {"WhitePromotionTakesRookOnA8", "r3k3/1P6/8/8/8/8/8/4K3 w q -", "b7a8", 'q', {{"b7", '.'}, {"a8", 'Q'}}, "-", 0},
    {"LandingOnEnemyCornerClearsItsRight", "4k3/8/8/8/8/8/7R/4K3 w k -", "h2h8", 0, {{"h2", '.'}, {"h8", 'R'}}, "-", 0},
};

// Every case runs in both orientations, and the test name gets an _AsSetUp or _Turned suffix.
INSTANTIATE_TEST_SUITE_P(Cases, MakeAndUnmake,
                         ::testing::Combine(::testing::ValuesIn(MakeCases), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<MakeCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 0 ? "_AsSetUp" : "_Turned");
                         });

// ---------------------------------------------------------------------------
// The same rules on internal squares

TEST(MakeMoveInternal, TopEnPassantFrom64To75RemovesPawnOn65) {
    // A top pawn here steps from 64 to the diagonal 75, so the pawn taken en passant stands on 75
    // - 10 = 65, beside the start square.
    auto pos = FromSquares({{64, TopPawn}, {65, BottomPawn}});
    testing::PlayAt(*pos, 1, 64, 75);
    EXPECT_EQ(pos->SearchBoard[75], TopPawn);
    EXPECT_EQ(pos->SearchBoard[64], Empty);
    EXPECT_EQ(pos->SearchBoard[65], Empty);
    // Undo must put the taken pawn back on 65, not on the target square 75.
    UnmakeMove(*pos, 0, 1);
    EXPECT_EQ(pos->SearchBoard[64], TopPawn);
    EXPECT_EQ(pos->SearchBoard[65], BottomPawn);
    EXPECT_EQ(pos->SearchBoard[75], Empty);
}

// A pawn one step from promotion, the promotion code passed, and the piece expected on the target
// square.
struct PromotionCodeCase {
    PieceCode pawn;
    int from, to;
    int promotion;
    PieceCode becomes;
};

class PromotionCodes : public ::testing::TestWithParam<PromotionCodeCase> {};

TEST_P(PromotionCodes, OutOfRangeMeansQueen) {
    const PromotionCodeCase& c = GetParam();
    auto pos = FromSquares({{c.from, c.pawn}});
    testing::PlayAt(*pos, 1, c.from, c.to, c.promotion);
    EXPECT_EQ(pos->SearchBoard[c.to], c.becomes);
    UnmakeMove(*pos, 0, 1);
    EXPECT_EQ(pos->SearchBoard[c.from], c.pawn);
    EXPECT_EQ(pos->SearchBoard[c.to], Empty);
}

// For a top pawn, codes 2 to 5 give knight, bishop, rook and queen, while 0, 1, 6, 9 and 12 give a
// queen. For a bottom pawn, 12 to 14 give knight, bishop and rook, while 2, 11 and 16 give a
// queen, so a code of the other colour does not pick a piece.
INSTANTIATE_TEST_SUITE_P(Cases, PromotionCodes,
                         ::testing::Values(PromotionCodeCase{TopPawn, 85, 95, 3, TopBishop},
                                           PromotionCodeCase{TopPawn, 85, 95, 2, TopKnight},
                                           PromotionCodeCase{TopPawn, 85, 95, 4, TopRook},
                                           PromotionCodeCase{TopPawn, 85, 95, 5, TopQueen},
                                           PromotionCodeCase{TopPawn, 85, 95, 0, TopQueen},
                                           PromotionCodeCase{TopPawn, 85, 95, 1, TopQueen},
                                           PromotionCodeCase{TopPawn, 85, 95, 6, TopQueen},
                                           PromotionCodeCase{TopPawn, 85, 95, 9, TopQueen},
                                           PromotionCodeCase{TopPawn, 85, 95, 12, TopQueen},
                                           PromotionCodeCase{BottomPawn, 34, 24, 13, BottomBishop},
                                           PromotionCodeCase{BottomPawn, 34, 24, 12, BottomKnight},
                                           PromotionCodeCase{BottomPawn, 34, 24, 14, BottomRook},
                                           PromotionCodeCase{BottomPawn, 34, 24, 2, BottomQueen},
                                           PromotionCodeCase{BottomPawn, 34, 24, 11, BottomQueen},
                                           PromotionCodeCase{BottomPawn, 34, 24, 16, BottomQueen}));

// A castling move on internal squares: the king's from and to, the rook move it implies, and the
// rights expected at ply 2 when ply 1 holds 33.
struct CastleInternalCase {
    std::uint8_t flipped;
    PieceCode king;
    int from, to;
    int rookFrom, rookTo;
    std::uint8_t rightsAfter;  // from 33
};

class CastlingInternal : public ::testing::TestWithParam<CastleInternalCase> {};

TEST_P(CastlingInternal, RookMovesAndComesBack) {
    const CastleInternalCase& c = GetParam();
    const PieceCode rook = c.king == TopKing ? TopRook : BottomRook;
    auto pos = FromSquares({{c.from, c.king}, {c.rookFrom, rook}});
    pos->Flipped = c.flipped;
    // Castling is expected to clear only the mover's digit: 33 becomes 3 for top and 30 for
    // bottom.
    pos->CastleRights[1] = 33;
    testing::PlayAt(*pos, 1, c.from, c.to);
    EXPECT_EQ(pos->SearchBoard[c.to], c.king);
    EXPECT_EQ(pos->SearchBoard[c.rookTo], rook);
    EXPECT_EQ(pos->SearchBoard[c.from], Empty);
    EXPECT_EQ(pos->SearchBoard[c.rookFrom], Empty);
    EXPECT_EQ(pos->CastleRights[2], c.rightsAfter);
    UnmakeMove(*pos, 0, 1);
    EXPECT_EQ(pos->SearchBoard[c.from], c.king);
    EXPECT_EQ(pos->SearchBoard[c.rookFrom], rook);
    EXPECT_EQ(pos->SearchBoard[c.to], Empty);
    EXPECT_EQ(pos->SearchBoard[c.rookTo], Empty);
}

// The rook lands on the square the king crosses (king to 27, rook to 26; king to 23, rook to 24).
// Turned, the king starts on 24 and 21 is the king-side corner, so the same moves come out
// mirrored.
INSTANTIATE_TEST_SUITE_P(Cases, CastlingInternal,
                         ::testing::Values(CastleInternalCase{0, TopKing, 25, 27, 28, 26, 3},
                                           CastleInternalCase{0, TopKing, 25, 23, 21, 24, 3},
                                           CastleInternalCase{1, TopKing, 24, 22, 21, 23, 3},
                                           CastleInternalCase{1, TopKing, 24, 26, 28, 25, 3},
                                           CastleInternalCase{0, BottomKing, 95, 97, 98, 96, 30},
                                           CastleInternalCase{0, BottomKing, 95, 93, 91, 94, 30},
                                           CastleInternalCase{1, BottomKing, 94, 92, 91, 93, 30},
                                           CastleInternalCase{1, BottomKing, 94, 96, 98, 95, 30}));

// A single rook move, with the rights of ply 1 before it and those expected at ply 2.
struct RookCornerCase {
    std::uint8_t flipped;
    PieceCode rook;
    int from, to;
    std::uint8_t rightsBefore, rightsAfter;
};

class RookCorners : public ::testing::TestWithParam<RookCornerCase> {};

TEST_P(RookCorners, RightsOfTheNextPly) {
    const RookCornerCase& c = GetParam();
    auto pos = FromSquares({{c.from, c.rook}});
    pos->Flipped = c.flipped;
    pos->CastleRights[1] = c.rightsBefore;
    testing::PlayAt(*pos, 1, c.from, c.to);
    EXPECT_EQ(pos->CastleRights[2], c.rightsAfter);
}

// The expected values read the rights as two digits, tens for top and units for bottom; leaving a
// king-side corner takes 1 off the side's digit and a queen-side corner 2, so 31 gives 21 or 11
// and 13 gives 12 or 11. A digit without that corner's part stays as it is, and a rook landing on
// an enemy corner takes that part off the enemy's digit.
INSTANTIATE_TEST_SUITE_P(Cases, RookCorners,
                         ::testing::Values(
                             // Top rook leaving 28 with 31 (Flipped 0: king side) gives 21; leaving 21 gives 11.
                             RookCornerCase{0, TopRook, 28, 48, 31, 21}, RookCornerCase{0, TopRook, 21, 41, 31, 11},
                             // Turned, 21 is the king-side corner.
                             RookCornerCase{1, TopRook, 21, 41, 31, 21}, RookCornerCase{1, TopRook, 28, 48, 31, 11},
                             RookCornerCase{0, BottomRook, 98, 78, 13, 12}, RookCornerCase{0, BottomRook, 91, 71, 13, 11},
                             RookCornerCase{1, BottomRook, 91, 71, 13, 12}, RookCornerCase{1, BottomRook, 98, 78, 13, 11},
                             // Without that digit nothing changes.
                             RookCornerCase{0, TopRook, 28, 48, 23, 23}, RookCornerCase{0, BottomRook, 91, 71, 31, 31},
                             // Captures on the enemy corners (a bottom rook on 28 taking what stands there).
                             RookCornerCase{0, BottomRook, 48, 28, 33, 23}, RookCornerCase{0, BottomRook, 41, 21, 33, 13},
                             RookCornerCase{1, BottomRook, 41, 21, 33, 23}, RookCornerCase{0, TopRook, 71, 91, 33, 31},
                             RookCornerCase{0, TopRook, 78, 98, 33, 32}, RookCornerCase{1, TopRook, 78, 98, 33, 31}));

// Ply 2 gets its own en-passant column (10 after this knight move, although ply 1 had 3) and
// copies of both king squares; a king move at ply 2 changes only that king at ply 3.
TEST(MakeMoveInternal, CarriesStateToTheNextPly) {
    auto pos = FromSquares({{25, TopKing}, {95, BottomKing}, {52, TopKnight}});
    pos->CastleRights[1] = 0;
    pos->EpFile[1] = 3;
    pos->TopKingSquare[1] = 25;
    pos->BottomKingSquare[1] = 95;
    testing::PlayAt(*pos, 1, 52, 73);
    EXPECT_EQ(pos->EpFile[2], 10);
    EXPECT_EQ(pos->TopKingSquare[2], 25);
    EXPECT_EQ(pos->BottomKingSquare[2], 95);
    testing::PlayAt(*pos, 2, 95, 94);
    EXPECT_EQ(pos->BottomKingSquare[3], 94);
    EXPECT_EQ(pos->TopKingSquare[3], 25);
}

// ---------------------------------------------------------------------------
// Copies

TEST(PositionCopies, CopyGameToSearchLeavesTheFrame) {
    auto pos = FromFen(testing::StartFen);
    // 7 in every cell shows which cells the copy writes.
    pos->SearchBoard.fill(7);
    CopyGameToSearch(*pos);
    for (int s = 0; s < BoardCells; ++s) {
        // The play area is 21 to 98 without columns 0 and 9; only those cells come from the game
        // board, while the frame keeps 7.
        const bool playing = s >= 21 && s <= 98 && s % 10 != 0 && s % 10 != 9;
        EXPECT_EQ(pos->SearchBoard[s], playing ? pos->GameBoard[s] : 7) << s;
    }
}

TEST(PositionCopies, SaveAndRestoreAPly) {
    auto pos = FromFen(testing::StartFen);
    SavePosition(*pos, 7);
    EXPECT_EQ(pos->backup(25, 7), TopKing);
    EXPECT_EQ(pos->backup(55, 7), Empty);
    EXPECT_EQ(pos->backup(20, 7), Border) << "frame entries are not written";
    const Board before = pos->SearchBoard;
    // Emptying a king square and filling an empty one checks that restore writes back both pieces
    // and empty squares.
    pos->SearchBoard[25] = Empty;
    pos->SearchBoard[55] = TopQueen;
    RestorePosition(*pos, 7);
    EXPECT_EQ(pos->SearchBoard, before);
}

TEST(PositionCopies, EveryGeneratedMoveUndoesExactly) {
    // Every move of both sides in a position rich in castling, en passant,
    // promotion and captures, with the board as set up and turned.
    const char* fens[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                          "4k3/8/8/3pP3/8/8/8/4K3 w - d6"};
    for (const char* fen : fens) {
        for (std::uint8_t flipped : {0, 1}) {
            auto pos = InOrientation(fen, flipped);
            const OrderingHints hints;
            for (bool top : {true, false}) {
                const Board before = pos->SearchBoard;
                SavePosition(*pos, 1);
                // Moves of both sides are generated from the same position, whoever is to move, so
                // the undo is tested for each side's moves.
                const std::uint8_t last =
                    top ? GenerateTopMoves(*pos, hints, 1) : GenerateBottomMoves(*pos, hints, 1);
                ASSERT_NE(last, NoMoves);
                for (int i = 0; i <= last; ++i) {
                    MakeMove(*pos, static_cast<std::uint8_t>(i), 1);
                    // Each move is undone by UnmakeMove alone, with no restore between slots; a
                    // leftover change would carry into every later slot, so the test stops at the
                    // first mismatch.
                    UnmakeMove(*pos, static_cast<std::uint8_t>(i), 1);
                    ASSERT_EQ(pos->SearchBoard, before) << fen << " slot " << i << " flipped " << int(flipped);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarvolen
