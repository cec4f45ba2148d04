// Self-play's rules on single positions: which searched positions make a
// record, when the men left cannot mate, the legal moves in real squares on
// a board of either orientation, and the book's lines.
#include "SelfPlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EnginePlayer.h"
#include "RealBoard.h"
#include "position/Game.h"
#include "support/TempDir.h"

namespace tarvolen::datagen {
namespace {

TEST(SelfPlay, OnlyQuietPositionsWithoutMateScoresMakeRecords) {
    const struct {
        const char* fen;
        const char* move;
        int score;
        bool quiet;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 20, true},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "e4d5", 40, false},   // capture
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "e5d6", 40, false},  // en passant
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 900, false},                               // promotion
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", 300, false},                               // under-promotion
        {"4k3/8/8/8/8/8/8/R3K2r w Q - 0 1", "e1e2", -500, false},                              // in check
        {"4k3/8/8/8/8/8/8/R3K3 b Q - 0 1", "e8d7", -30999, true},
        {"4k3/8/8/8/8/8/8/R3K3 b Q - 0 1", "e8d7", -31001, false},                             // mated soon
        {"6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1", "a1a8", 31997, false},                            // mates
    };
    for (const auto& c : cases) {
        Game game;
        game.NewGame();  // a position text needs the boards' frames
        ASSERT_TRUE(game.SetUpPosition(c.fen)) << c.fen;
        const Position& pos = game.position();
        const std::optional<RealMove> move = ParseMoveText(c.move);
        ASSERT_TRUE(move.has_value()) << c.move;
        EXPECT_EQ(IsQuietRecord(SideToMoveInCheck(pos), ToTrainingPosition(pos), *move, c.score), c.quiet)
            << c.fen << " " << c.move;
    }
}

TEST(SelfPlay, InsufficientMaterialIsKnown) {
    const struct {
        const char* fen;
        bool insufficient;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", true},
        {"2b1k3/8/8/8/8/8/8/4KB2 w - - 0 1", true},    // bishops on light squares both
        {"3bk3/8/8/8/8/8/8/4KB2 w - - 0 1", false},    // opposite colours: a mate exists
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/3NKB2 w - - 0 1", false},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        Game game;
        game.NewGame();  // a position text needs the boards' frames
        ASSERT_TRUE(game.SetUpPosition(c.fen)) << c.fen;
        EXPECT_EQ(InsufficientMaterial(ToTrainingPosition(game.position())), c.insufficient) << c.fen;
    }
}

// The legal moves as sorted texts.
std::vector<std::string> MoveTexts(Game& game) {
    std::vector<std::string> texts;
    for (const RealMove& m : LegalMoves(game)) texts.push_back(MoveText(m));
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(SelfPlay, LegalMovesAreTheSameOnATurnedBoard) {
    const struct {
        const char* fen;
        std::size_t count;  // perft 1
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 20},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 48},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 24},
        {"rnbqkbnr/ppp1p1pp/8/8/3pPp2/8/PPPP1PPP/RNBQKBNR b Kq e3 0 3", 31},
    };
    for (const auto& c : cases) {
        Game game;
        game.NewGame();  // a position text needs the boards' frames
        ASSERT_TRUE(game.SetUpPosition(c.fen)) << c.fen;
        const std::vector<std::string> asSetUp = MoveTexts(game);
        EXPECT_EQ(asSetUp.size(), c.count) << c.fen;
        game.Turn();
        EXPECT_EQ(MoveTexts(game), asSetUp) << c.fen;
    }
}

TEST(SelfPlay, BothPlayersBoardsFollowTheSameMoves) {
    // The players' boards are turned differently; after the same moves, a
    // castling, an en-passant capture and an under-promotion among them,
    // both hold the same real position.
    EnginePlayer white(4, false), black(4, false);
    white.NewGame(true);
    black.NewGame(false);
    const char* moves[] = {"e2e4", "g8f6", "e4e5", "d7d5", "e5d6", "e7e6", "g1f3", "f8d6", "f1e2", "e8g8",
                           "e1g1", "b7b5", "a2a4", "b5a4", "b2b4", "a4b3", "c2c4", "b3b2", "b1c3", "b2a1n"};
    for (const char* text : moves) {
        const RealMove move = *ParseMoveText(text);
        ASSERT_TRUE(PlayRealMove(white.game(), move).has_value()) << text;
        ASSERT_TRUE(PlayRealMove(black.game(), move).has_value()) << text;
        EXPECT_EQ(ToTrainingPosition(white.game().position()), ToTrainingPosition(black.game().position())) << text;
    }
    EXPECT_EQ(ToFen(ToTrainingPosition(black.game().position()), 11),
              "rnbq1rk1/p1p2ppp/3bpn2/8/2P5/2N2N2/3PBPPP/n1BQ1RK1 w - - 0 11");
    // An illegal move is refused and changes nothing.
    EXPECT_FALSE(PlayRealMove(white.game(), *ParseMoveText("e1e2")).has_value());
}

TEST(SelfPlay, BookLinesAreReadAndCheckedMoveByMove) {
    const testing::TempDir dir;
    dir.write("good.txt", "# two lines\ne2e4 e7e5   # open\n\nd2d4 d7d5 c2c4\n");
    dir.write("bad.txt", "e2e4 e7e5\ne2e4 e7e5 e1e3\n");
    dir.write("empty.txt", "# nothing\n\n");
    OpeningBook book;
    EXPECT_EQ(ReadOpeningBook(dir.str() + "/good.txt", book), "");
    ASSERT_EQ(book.lines.size(), 2u);
    EXPECT_EQ(book.lines[1].size(), 3u);
    EXPECT_EQ(MoveText(book.lines[1][2]), "c2c4");
    const std::uint64_t key = book.key;
    dir.write("same.txt", "e2e4  e7e5\nd2d4 d7d5 c2c4 # other comments, other blanks\n");
    EXPECT_EQ(ReadOpeningBook(dir.str() + "/same.txt", book), "");
    EXPECT_EQ(book.key, key);
    EXPECT_NE(ReadOpeningBook(dir.str() + "/bad.txt", book).find("line 2: e1e3 is no legal move"), std::string::npos);
    EXPECT_NE(ReadOpeningBook(dir.str() + "/empty.txt", book).find("holds no line"), std::string::npos);
    EXPECT_NE(ReadOpeningBook(dir.str() + "/missing.txt", book).find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace tarvolen::datagen
