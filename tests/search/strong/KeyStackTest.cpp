// The strong search's 64-bit keys: kept move by move, they equal the key of
// the position computed from scratch along random games (captures,
// castling, en passant, promotions, null moves), in both orientations of
// the board; and a position has one key whichever way the board is turned.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "position/Attacks.h"
#include "position/Game.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/Zobrist.h"
#include "search/classic/Search.h"
#include "search/strong/KeyStack.h"

namespace tarvolen::testing {
namespace {

std::uint64_t KeyFromScratch(const Position& pos, int ply, bool topToMove) {
    return PositionKey(MenKey(pos.SearchBoard, pos.Flipped), pos.Flipped, topToMove, pos.CastleRights[ply],
                       pos.EpFile[ply]);
}

// Plays random moves of side S from 'ply' on, checking the kept key at each
// node; now and then a null move.  Returns the number of nodes checked.
template <Side S>
int Walk(Position& pos, strong::KeyStack& keys, int ply, int pliesLeft, std::mt19937& random) {
    constexpr Side O = Opposite(S);
    if (pliesLeft == 0) return 0;
    SavePosition(pos, static_cast<std::uint8_t>(ply));
    const std::uint8_t last = GenerateMoves<S>(pos, OrderingHints{}, static_cast<std::uint8_t>(ply));
    if (last == NoMoves) return 0;
    int checked = 0;
    // Every move at the root (castling, en passant and promotions among
    // them), a few random ones further on, so that a walk branches.
    const int attempts = ply == 1 ? last + 1 : 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (ply > 1 && random() % 8 == 0) {
            CarryPlyState(pos, ply);
            keys.Arrive<O>(pos, ply + 1, NoMove);
            EXPECT_EQ(keys.Key(ply + 1), KeyFromScratch(pos, ply + 1, O == Side::Top)) << "null move at ply " << ply;
            ++checked;
            continue;
        }
        const int slot = ply == 1 ? attempt : static_cast<int>(random() % (last + 1u));
        const MovePair move{pos.Moves.from(slot, ply), pos.Moves.to(slot, ply)};
        MakeMoveOf<S>(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
        const int king = (pos.*SideTraits<S>::KingSquare)[ply + 1];
        if (AttackedBy<O>(pos.SearchBoard, king) == 0) {
            keys.Arrive<O>(pos, ply + 1, move);
            EXPECT_EQ(keys.Key(ply + 1), KeyFromScratch(pos, ply + 1, O == Side::Top))
                << "move " << int(move.from) << "-" << int(move.to) << " at ply " << ply;
            checked += 1 + Walk<O>(pos, keys, ply + 1, pliesLeft - 1, random);
        }
        UnmakeMove(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
    }
    return checked;
}

TEST(KeyStack, KeptKeysEqualKeysFromScratchAlongRandomGames) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",  // castling both ways
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",          // en passant at once
        "8/2P2k2/8/8/8/8/5p2/4K3 w - - 0 1",                                       // promotions both sides
        "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R b KQ - 0 1",
    };
    std::mt19937 random(20261214);
    for (const char* fen : fens) {
        // The search's root has the top side to move: with White to move the
        // board is turned, with Black not, so both orientations are walked.
        Game game;
        game.NewGame();  // the board's frame as a game has it
        ASSERT_TRUE(game.SetUpPosition(fen)) << fen;
        if (!game.position().topToMove()) game.Turn();
        Position& pos = game.position();
        CopyGameToSearch(pos);
        pos.TopKingSquare[0] = static_cast<std::uint8_t>(FindKing<Side::Top>(pos.SearchBoard));
        pos.BottomKingSquare[0] = static_cast<std::uint8_t>(FindKing<Side::Bottom>(pos.SearchBoard));
        SetUpRootBoard(pos);
        strong::KeyStack keys;
        keys.SetRoot(pos);
        EXPECT_EQ(keys.Key(1), KeyFromScratch(pos, 1, true)) << fen;
        EXPECT_GT(Walk<Side::Top>(pos, keys, 1, 5, random), 100) << fen;
    }
}

TEST(KeyStack, APositionHasOneKeyWhicheverWayTheBoardIsTurned) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "4k3/8/8/8/8/8/8/4K2R b K - 0 1",
    };
    for (const char* fen : fens) {
        Game game;
        game.NewGame();
        ASSERT_TRUE(game.SetUpPosition(fen));
        Position& pos = game.position();
        CopyGameToSearch(pos);
        const std::uint64_t before = KeyFromScratch(pos, 0, pos.topToMove());
        // The game's record of the position carries the same key.
        EXPECT_EQ(pos.PositionHistory[pos.HalfmoveClock].zobrist, before) << fen;
        game.Turn();
        CopyGameToSearch(pos);
        EXPECT_EQ(KeyFromScratch(pos, 0, pos.topToMove()), before) << fen;
    }
    // Different positions, and the same men with the other side to move,
    // have different keys.
    Game a, b;
    a.NewGame();
    b.NewGame();
    ASSERT_TRUE(a.SetUpPosition("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
    ASSERT_TRUE(b.SetUpPosition("4k3/8/8/8/8/8/8/4K2R b K - 0 1"));
    EXPECT_NE(a.position().PositionHistory[0].zobrist, b.position().PositionHistory[0].zobrist);
}

}  // namespace
}  // namespace tarvolen::testing
