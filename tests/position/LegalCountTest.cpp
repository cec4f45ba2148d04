// The legality tests that spare a move its make and unmake: the attack test
// after a move that knows the king's attackers from before it
// (AttackedAfterMove), and the legal-move count built on it
// (CountLegalMoves), both held against making every move and taking the
// full attack count, along random games full of checks.  On the way, the
// attack test that stops at the first attacker (AttackedBy) is held against
// the full count on every square.
#include "position/GameEnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/PositionFixture.h"

namespace tarvolen {
namespace {

using testing::InOrientation;

// A small generator of its own, so that the games do not depend on the
// standard library's distributions.
struct Dice {
    std::uint32_t state;
    std::uint32_t below(std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

template <Side S>
int KingOf(const Position& pos, int ply) {
    return S == Side::Top ? pos.TopKingSquare[ply] : pos.BottomKingSquare[ply];
}

// Checks every move of side S at ply 1 and returns the slots of the legal
// ones; 'checking' receives those that attack the enemy king.
template <Side S>
std::vector<int> CheckPosition(Position& pos, const std::string& where, std::vector<int>& checking) {
    using T = SideTraits<S>;
    constexpr Side O = Opposite(S);
    std::vector<int> legal;
    checking.clear();
    pos.CurrentPly = 1;
    const std::uint8_t last = GenerateMoves<S>(pos, OrderingHints{}, 1);
    pos.LastMoveIndex[1] = last;
    if (last == NoMoves) {
        EXPECT_EQ(CountLegalMoves<S>(pos), 0) << where;
        return legal;
    }
    SavePosition(pos, 1);
    const Board& b = pos.SearchBoard;
    const int king = KingOf<S>(pos, 1);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int square = SquareAt(row, column);
            EXPECT_EQ(AttackedBy<S>(b, square), AttackCount<S>(b, square) != 0 ? 1 : 0) << where << " " << square;
            EXPECT_EQ(AttackedBy<O>(b, square), AttackCount<O>(b, square) != 0 ? 1 : 0) << where << " " << square;
        }
    }
    const AttackerSquares before = AttackersOf<O>(b, king);
    EXPECT_EQ(before.count, AttackCount<O>(b, king)) << where;
    for (int i = 0; i <= last; ++i) {
        const int from = pos.Moves.from(i, 1), to = pos.Moves.to(i, 1);
        const bool kingMove = b[from] == T::King;
        const int passed = b[from] == T::Pawn && (to - from == T::CaptureFirst || to - from == T::CaptureSecond)
                               ? to - T::Forward
                               : 0;
        MakeMove(pos, static_cast<std::uint8_t>(i), 1);
        const bool attacked = AttackCount<O>(b, KingOf<S>(pos, 2)) != 0;
        if (!kingMove && before.count <= 2) {
            EXPECT_EQ(AttackedAfterMove<O>(b, king, before, from, passed), attacked ? 1 : 0)
                << where << " move " << from << "-" << to;
        }
        if (!attacked) {
            legal.push_back(i);
            if (AttackCount<S>(b, KingOf<O>(pos, 2)) != 0) checking.push_back(i);
        }
        RestorePosition(pos, 1);
    }
    const int expected = legal.size() < 2 ? static_cast<int>(legal.size()) : 2;
    EXPECT_EQ(CountLegalMoves<S>(pos), expected) << where;
    // The count leaves the board as it found it, and saved at ply 1.
    for (int s = 21; s <= 98; ++s) {
        EXPECT_EQ(pos.SearchBoard[s], pos.backup(s, 1)) << where << " square " << s;
        if (pos.SearchBoard[s] != pos.backup(s, 1)) break;
    }
    return legal;
}

// Plays a random game from the position and checks every position on the
// way; a move that gives check is preferred every other time.
void PlayRandomGame(const char* fen, std::uint8_t flipped, std::uint32_t seed, int plies) {
    auto pos = InOrientation(fen, flipped);
    Dice dice{seed};
    bool top = pos->topToMove();
    std::vector<int> checking;
    for (int ply = 0; ply < plies; ++ply) {
        const std::string where = std::string(fen) + " flipped " + std::to_string(flipped) + " seed " +
                                  std::to_string(seed) + " ply " + std::to_string(ply);
        const std::vector<int> legal = top ? CheckPosition<Side::Top>(*pos, where, checking)
                                           : CheckPosition<Side::Bottom>(*pos, where, checking);
        if (legal.empty() || ::testing::Test::HasFailure()) return;
        const bool preferCheck = !checking.empty() && dice.below(2) == 0;
        const int slot = preferCheck ? checking[dice.below(static_cast<std::uint32_t>(checking.size()))]
                                     : legal[dice.below(static_cast<std::uint32_t>(legal.size()))];
        MakeMove(*pos, static_cast<std::uint8_t>(slot), 1);
        pos->CastleRights[1] = pos->CastleRights[2];
        pos->EpFile[1] = pos->EpFile[2];
        pos->TopKingSquare[1] = pos->TopKingSquare[2];
        pos->BottomKingSquare[1] = pos->BottomKingSquare[2];
        top = !top;
    }
}

TEST(LegalityWithoutMaking, AgreesWithMakingEveryMove) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/8/8/2Pp4/4K3/8/8/7k w - d6 0 1",     // the checking pawn can be taken en passant
        "4k3/8/8/8/1b6/8/8/r3K3 w - - 0 1",     // double check
        "4k3/4r3/8/8/1b6/8/4N3/4K3 w - - 0 1",  // a pinned knight
        "8/8/3k4/8/r2Pp2K/8/8/8 b - d3 0 1",    // en passant would uncover the king
    };
    std::uint32_t seed = 1;
    for (const char* fen : fens)
        for (const std::uint8_t flipped : {0, 1})
            for (int game = 0; game < 6; ++game) PlayRandomGame(fen, flipped, seed++, 80);
}

}  // namespace
}  // namespace tarvolen
