// Position keys: values worked out from the key tables, and independence of
// the board's orientation.
#include "position/Keys.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/PositionFixture.h"

namespace tarvolen {
namespace {

using testing::FromFen;
using testing::Turned;

// Entry count of the table most tests use; its comment gives the slot modulus q it yields, and the
// other size tried below (1000 entries, q = 750) also has q at three quarters of the entries.
constexpr std::int32_t EightMegabyteTable = 875000;  // q = 656250

// Keys the position as the search sees it at ply 1: side is 1 when the top side moves, and
// castling rights and en-passant column come from ply 1, not from slot 0.
HashKey KeyOf(const Position& pos, std::int32_t entries) {
    return ComputeHashKey(pos, entries, pos.topToMove() ? 1 : 0, pos.CastleRights[1], pos.EpFile[1]);
}

// Slot, lock and check are compared one by one, so a failure names the part that differs.
void ExpectSameKey(const HashKey& a, const HashKey& b) {
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.lock, b.lock);
    EXPECT_EQ(a.check, b.check);
}

// Pins a few entries, the ranges (lock keys below 2^16, index keys below 2^20) and both totals;
// the worked sums below start from 10 times each total, because every empty square adds Empty's
// code 10 times its key.
TEST(HashKeys, TablesAsGiven) {
    EXPECT_EQ(LockKeys[0], 64210u);
    EXPECT_EQ(LockKeys[7], 45351u);
    EXPECT_EQ(LockKeys[63], 6044u);
    EXPECT_EQ(IndexKeys[0], 59712u);
    EXPECT_EQ(IndexKeys[13], 2687u);
    EXPECT_EQ(IndexKeys[63], 449503u);
    std::uint32_t lockTotal = 0, indexTotal = 0;
    for (int i = 0; i < 64; ++i) {
        EXPECT_LT(LockKeys[i], 65536u);
        EXPECT_LT(IndexKeys[i], 1u << 20);
        lockTotal += LockKeys[i];
        indexTotal += IndexKeys[i];
    }
    EXPECT_EQ(lockTotal, 1941951u);
    EXPECT_EQ(indexTotal, 17564941u);
}

TEST(HashKeys, TwoKings) {
    // Black king e8 (index 4), White king e1 (index 60), Black to move, no
    // rights, no en passant.  lockSum = 10 x 1941951 - 4 x 8817 + 6 x 9776
    // + 1 + 0 + 10 = 19442909; indexSum = 10 x 17564941 - 4 x 149092
    // + 6 x 365484 + 11 = 177245957.  lock = 19442909 mod 65500 = 54909;
    // slot = 177245957 mod 656250 = 58457; check = (270 + 296) mod 255 = 56.
    auto pos = FromFen("4k3/8/8/8/8/8/8/4K3 b - -");
    // In the comment above, 270 is 177245957 / 656250 and 296 is 19442909 / 65500, so the check is
    // built from the quotients that slot and lock discard.
    const HashKey k = KeyOf(*pos, EightMegabyteTable);
    EXPECT_EQ(k.key, 58457u);
    EXPECT_EQ(k.lock, 54909);
    EXPECT_EQ(k.check, 56);
}

TEST(HashKeys, InitialPositionInBothOrientations) {
    // lockSum 16017368, indexSum 151116254 (White to move: side 0, castle 33, ep 10).
    auto normal = FromFen(testing::StartFen);
    auto turned = Turned(testing::StartFen);
    const HashKey a = ComputeHashKey(*normal, EightMegabyteTable, 0, 33, 10);
    // The turned board puts White on top, so the same White-to-move position is keyed with side 1;
    // the triple must still come out equal.
    const HashKey b = ComputeHashKey(*turned, EightMegabyteTable, 1, 33, 10);
    // Worked: 151116254 mod 656250 = 178754, 16017368 mod 65500 = 35368, and the quotients give
    // (230 + 244) mod 255 = 219.
    EXPECT_EQ(a.key, 178754u);
    EXPECT_EQ(a.lock, 35368);
    EXPECT_EQ(a.check, 219);
    ExpectSameKey(a, b);
}

TEST(HashKeys, TableSizeChangesSlotAndCheckButNotLock) {
    auto pos = FromFen(testing::StartFen);
    const HashKey large = ComputeHashKey(*pos, EightMegabyteTable, 0, 33, 10);
    // Only the index modulus depends on the entry count: the lock stays, the slot is indexSum mod
    // 750, and the check uses the quotient 201488 in place of 230, giving 27 against 219.
    const HashKey small = ComputeHashKey(*pos, 1000, 0, 33, 10);  // q = 750
    EXPECT_EQ(small.lock, large.lock);
    EXPECT_EQ(small.key, 151116254u % 750u);
    EXPECT_EQ(small.check, (151116254 / 750 + 16017368 / 65500) % 255);
    EXPECT_NE(small.check, large.check);
}

TEST(HashKeys, SmallStateDifferencesShiftTheSums) {
    auto pos = FromFen(testing::StartFen);
    const HashKey base = ComputeHashKey(*pos, EightMegabyteTable, 0, 33, 10);
    const HashKey fewerRights = ComputeHashKey(*pos, EightMegabyteTable, 0, 30, 10);
    const HashKey otherSide = ComputeHashKey(*pos, EightMegabyteTable, 1, 33, 10);
    const HashKey enPassant = ComputeHashKey(*pos, EightMegabyteTable, 0, 33, 4);
    // Side, castling rights and en-passant column are added straight into both sums: 30 for 33
    // takes off 3, side 1 adds 1, column 4 for 10 takes off 6. The shifts show one for one only
    // because 178754 and 35368 lie far from 0 and from their moduli, so no quotient changes.
    EXPECT_EQ(fewerRights.key, base.key - 3);
    EXPECT_EQ(fewerRights.lock, base.lock - 3);
    EXPECT_EQ(otherSide.key, base.key + 1);
    EXPECT_EQ(otherSide.lock, base.lock + 1);
    EXPECT_EQ(enPassant.key, base.key - 6);
    EXPECT_EQ(enPassant.lock, base.lock - 6);
}

TEST(HashKeys, RemovingAPieceChangesSumsByCodeMinusTenTimesKey) {
    // Without the rook on a8 (code 4 -> Empty 10): lockSum += 6 x 64210,
    // indexSum += 6 x 59712: 16402628 and 151474526.
    auto pos = FromFen("1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    // a8 is table index 0 (e8 is 4 in the two-king case), so LockKeys[0] and IndexKeys[0] carry
    // the whole change.
    const HashKey k = ComputeHashKey(*pos, EightMegabyteTable, 0, 33, 10);
    EXPECT_EQ(k.lock, 16402628 % 65500);
    EXPECT_EQ(k.key, 151474526u % 656250u);
    EXPECT_EQ(k.check, (151474526 / 656250 + 16402628 / 65500) % 255);
}

// After every move of both sides (castling, en passant, promotions and
// captures among them), in both orientations, the sums updated from the
// saved board equal the sums formed from scratch.
TEST(HashKeys, UpdatedSumsEqualSumsFromScratch) {
    const char* fens[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                          "4k3/8/8/3pP3/8/8/8/4K3 w - d6"};
    for (const char* fen : fens) {
        for (const bool turned : {false, true}) {
            auto pos = turned ? Turned(fen) : FromFen(fen);
            for (const bool top : {true, false}) {
                // Ply 1 is saved so each move can be undone by RestorePosition and so 'saved'
                // points at ply 1's copy, the old board UpdatedKeySums compares against.
                SavePosition(*pos, 1);
                const std::uint8_t* saved = pos->SquareBackup.data() + Position::BackupIndex(0, 1);
                const KeySums before = BoardKeySums(pos->SearchBoard, pos->Flipped);
                // Moves of both sides are generated from the same board, whoever is to move; only
                // the update rule is under test, so the moves need not be legal.
                const std::uint8_t last = top ? GenerateTopMoves(*pos, OrderingHints{}, 1)
                                              : GenerateBottomMoves(*pos, OrderingHints{}, 1);
                ASSERT_NE(last, NoMoves);
                for (int i = 0; i <= last; ++i) {
                    MakeMove(*pos, static_cast<std::uint8_t>(i), 1);
                    EXPECT_EQ(UpdatedKeySums(before, saved, pos->SearchBoard, pos->Flipped),
                              BoardKeySums(pos->SearchBoard, pos->Flipped))
                        << fen << " slot " << i << " turned " << turned;
                    // Each slot must start from the saved board, or the 'before' sums would no
                    // longer fit it.
                    RestorePosition(*pos, 1);
                }
                // An unchanged board changes nothing.
                EXPECT_EQ(UpdatedKeySums(before, saved, pos->SearchBoard, pos->Flipped), before);
            }
        }
    }
}

// Legal moves of the side to move at ply 1 as (from, to, promotion).
std::vector<testing::Listed> LegalMoves(Position& pos) {
    const bool top = pos.topToMove();
    SavePosition(pos, 1);
    pos.TopInCheck[1] = BottomAttackCount(pos.SearchBoard, pos.TopKingSquare[1]);
    pos.BottomInCheck[1] = TopAttackCount(pos.SearchBoard, pos.BottomKingSquare[1]);
    const std::uint8_t last = top ? GenerateTopMoves(pos, OrderingHints{}, 1) : GenerateBottomMoves(pos, OrderingHints{}, 1);
    std::vector<testing::Listed> legal;
    // NoMoves means no slot was filled, so the loop must not run.
    if (last == NoMoves) return legal;
    for (int i = 0; i <= last; ++i) {
        MakeMove(pos, static_cast<std::uint8_t>(i), 1);
        // Generated moves are not yet checked for legality; a move is kept only if the mover's
        // king square at ply 2 has no attacker once it is made.
        const bool ok = top ? BottomAttackCount(pos.SearchBoard, pos.TopKingSquare[2]) == 0
                            : TopAttackCount(pos.SearchBoard, pos.BottomKingSquare[2]) == 0;
        if (ok) legal.push_back({pos.Moves.from(i, 1), pos.Moves.to(i, 1), pos.Moves.promotion(i, 1)});
        RestorePosition(pos, 1);
    }
    return legal;
}

// Plays a move on the game position the way a game move is applied.
void PlayGameMove(Position& pos, const testing::Listed& m) {
    testing::PlayAt(pos, 1, m.from, m.to, m.promotion);
    pos.GameBoard = pos.SearchBoard;
    // The rights and en-passant column that the move produced at ply 2 become the game state in
    // slot 0; this needs PlayAt to have run first.
    pos.CastleRights[0] = pos.CastleRights[2];
    pos.EpFile[0] = pos.EpFile[2];
    // PreparePly1 runs last, once board, state and side are all updated.
    pos.SideToMove = static_cast<std::uint8_t>(1 - pos.SideToMove);
    testing::PreparePly1(pos);
}

TEST(HashKeys, SameTripleInBothOrientationsAlongRandomGames) {
    // A fixed seed plays the same games on every run.
    std::mt19937 random(20240611);
    int positions = 0;
    for (int game = 0; game < 20; ++game) {
        auto normal = FromFen(testing::StartFen);
        auto turned = Turned(testing::StartFen);
        for (int ply = 0; ply < 200; ++ply) {
            const HashKey a = KeyOf(*normal, EightMegabyteTable);
            const HashKey b = KeyOf(*turned, EightMegabyteTable);
            ExpectSameKey(a, b);
            ++positions;
            const auto movesA = LegalMoves(*normal);
            const auto movesB = LegalMoves(*turned);
            // Both orientations must offer the same number of legal moves, or the move mapping
            // below could not find its partner.
            ASSERT_EQ(movesA.size(), movesB.size()) << "game " << game << " ply " << ply;
            if (movesA.empty()) break;
            const testing::Listed m = movesA[random() % movesA.size()];
            // The same real move on the turned board; the promotion code
            // changes colour with the board (it matters for promotions only).
            const PieceCode mover = normal->SearchBoard[m.from];
            // Promotion is onto the far rank: above 90 for a top pawn, below 29 for a bottom pawn.
            const bool promotes = (mover == TopPawn && m.to > 90) || (mover == BottomPawn && m.to < 29);
            // Turning maps square s to 119 - s, so 25 and 94 swap; the promotion code is taken
            // from the matching candidate.
            testing::Listed t{119 - m.from, 119 - m.to, 0};
            bool found = false;
            for (const auto& candidate : movesB) {
                if (found || candidate.from != t.from || candidate.to != t.to) continue;
                // For a promotion the candidate must carry the colour-swapped code of the chosen
                // piece; otherwise the first candidate with the same squares is taken, whatever
                // code it carries.
                if (promotes && candidate.promotion != ColourSwap(static_cast<PieceCode>(m.promotion))) continue;
                t.promotion = candidate.promotion;
                found = true;
            }
            ASSERT_TRUE(found) << "game " << game << " ply " << ply;
            PlayGameMove(*normal, m);
            PlayGameMove(*turned, t);
            // After every move the turned game board must be the colour-swapped mirror of the
            // normal one.
            for (int s = 21; s <= 98; ++s)
                ASSERT_EQ(turned->GameBoard[119 - s], ColourSwap(normal->GameBoard[s])) << "square " << s;
        }
    }
    // Makes sure the games did not end so early that few positions were compared.
    EXPECT_GT(positions, 1000);
}

}  // namespace
}  // namespace tarvolen
