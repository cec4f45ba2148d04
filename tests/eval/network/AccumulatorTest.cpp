// The network's inference: the inputs of men in both orientations of the
// board, the output's formula, quantised scores against the plain
// floating-point ones, sums kept move by move against sums from scratch
// along random games (with null moves, castling, en passant and
// promotions), a position against its colour mirror, and the vector
// kernels against the plain one.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "eval/network/AccumulatorStack.h"
#include "eval/network/Kernels.h"
#include "eval/network/NetworkFixture.h"
#include "position/Generate.h"

namespace tarvolen::testing {
namespace {

using nnue::Accumulator;
using nnue::Network;

// Positions with every kind of move within a few plies.
const char* const WalkFens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",   // castling both wings, both sides
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",           // en passant at once (White)
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",           // en passant at once (Black)
    "8/2P2k2/8/8/8/8/5p2/4K3 w - - 0 1",                                        // promotions of both sides
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",        // promotions by capture
};

// The expected numbers follow kind × 64 + square, with a1 = 0 and h8 = 63, and kinds in the order
// pawn, knight, bishop, rook, queen, king. A man of the other side adds 384. Black's view mirrors
// the rows, so White's pawn on e2 is 12 for White but 384 + 52 (e7) for Black.
TEST(NetworkInputs, AManHasTheSameInputsWhicheverWayTheBoardIsTurned) {
    struct Case {
        const char* square;
        char letter;
        int white;  // input from White's perspective
        int black;  // from Black's
    };
    const Case cases[] = {
        {"e2", 'P', 12, 384 + 52},            // own pawn for White; Black sees e7
        {"e8", 'k', 384 + 320 + 60, 320 + 4},  // Black's king: own for Black, seen on e1
        {"g1", 'N', 64 + 6, 384 + 64 + 62},
        {"d8", 'q', 384 + 256 + 59, 256 + 3},
        {"a1", 'R', 192, 384 + 192 + 56},
        {"h8", 'b', 384 + 128 + 63, 128 + 7},
    };
    for (const Case& c : cases)
        for (const std::uint8_t flipped : {0, 1}) {
            // Code and square are what the board holds in this orientation, so one real man must
            // give the same two inputs whether or not the board is turned.
            const PieceCode code = CodeOf(flipped, c.letter);
            const nnue::ManInputs in =
                nnue::InputsOf(code, static_cast<Square>(SquareOf(flipped, c.square)), flipped);
            EXPECT_EQ(in.white, c.white) << c.letter << c.square << " flipped " << int(flipped);
            EXPECT_EQ(in.black, c.black) << c.letter << c.square << " flipped " << int(flipped);
        }
}

// Each hidden value is clamped to 0..QA. The weighted sum over both halves plus the output bias is
// then scaled by 400 / (255 × 64) = 400 / 16320 and truncated toward zero. For example, a bias of
// -100 gives -40000 / 16320 = -2.45, which becomes -2.
TEST(NetworkOutput, FollowsTheFormulaWithClampingAndTruncation) {
    struct Case {
        const char* what;
        void (*set)(nnue::Weights&);
        int whiteToMove;  // centipawns, White to move
        int blackToMove;
    };
    const Case cases[] = {
        {"bias -100: -2.45 truncates toward zero", [](nnue::Weights& w) { w.outputBias = -100; }, -2, -2},
        {"bias 100", [](nnue::Weights& w) { w.outputBias = 100; }, 2, 2},
        {"bias -40: -0.98 is 0", [](nnue::Weights& w) { w.outputBias = -40; }, 0, 0},
        {"a hidden sum above QA counts QA",
         [](nnue::Weights& w) {
             // 300 is clamped to QA = 255, so 255 × 1 × 400 / 16320 = 6.25, which truncates to 6.
             w.inputBias[0] = 300;
             w.output[0] = 1;
         },
         6, 6},
        {"both halves",
         [](nnue::Weights& w) {
             w.inputBias[0] = 300;
             w.output[0] = 1;
             // The input bias lifts hidden value 0 in both perspectives, so both output halves see
             // 255: 2 × 6.25 = 12.5, which truncates to 12.
             w.output[256] = 1;
         },
         12, 12},
        {"a negative sum counts 0",
         [](nnue::Weights& w) {
             // -50 is clamped to 0, so even output weights of 100 on both halves add nothing.
             w.inputBias[1] = -50;
             w.output[1] = 100;
             w.output[257] = 100;
         },
         0, 0},
        // White's pawn on e2 lifts hidden value 0 of White's perspective
        // only: the side to move's half, or the other half, of the output.
        {"the side to move's half first",
         [](nnue::Weights& w) {
             // Input row 12 (White's e2 pawn seen by White) lifts hidden 0 to 255, and 255 × 64 ×
             // 400 / 16320 = 400. Only when White is to move is White's perspective the first half
             // that output[0] weighs.
             w.input[12 * 256 + 0] = 255;
             w.output[0] = 64;
         },
         400, 0},
        {"the other side's half second",
         [](nnue::Weights& w) {
             w.input[12 * 256 + 0] = 255;
             w.output[256] = 64;
         },
         0, 400},
        {"Black's view of the pawn (e7, a man of the other side)",
         [](nnue::Weights& w) {
             // Black's perspective is the first half only with Black to move, giving -255 × 64 ×
             // 400 / 16320 = -400.
             w.input[(384 + 52) * 256 + 5] = 255;
             w.output[5] = -64;
         },
         0, -400},
    };
    // Only the kings and White's e2 pawn stand here. Each case is run in both orientations and
    // with either side to move, so the score must not depend on how the board is turned.
    const std::string placement = "4k3/8/8/8/8/8/4P3/4K3";
    for (const Case& c : cases)
        for (const std::uint8_t flipped : {0, 1})
            for (const char side : {'w', 'b'}) {
                // A new network for every run, so each case's changes apply to the same starting
                // weights and not on top of an earlier case.
                Network n;
                c.set(n.weights());
                const auto game = GameAt(placement + " " + side + " - - 0 1", flipped);
                ASSERT_NE(game, nullptr);
                const Position& pos = game->position();
                const int expected = side == 'w' ? c.whiteToMove : c.blackToMove;
                EXPECT_EQ(nnue::EvaluateBoard(n, pos.SearchBoard, pos.Flipped, pos.SideToMove), expected)
                    << c.what << ", " << side << " to move, flipped " << int(flipped);
            }
}

// ---------------------------------------------------------------------------
// Along random games

struct Walker {
    // Shared by the whole walk: the stack keeps one set of sums per ply. The move-kind counters
    // are checked after all walks to show that each kind of move was met.
    const Network& network;
    nnue::AccumulatorStack stack;
    std::mt19937 random;
    int evaluated = 0;
    int castlings = 0, enPassants = 0, underPromotions = 0, promotions = 0, nullMoves = 0;
};

// Plays random legal moves of side S from 'ply' on (every move at the
// root), now and then a null move, and at some nodes (at every leaf)
// compares the sums kept move by move with the sums from scratch and the
// score with the plain floating-point one.
template <Side S>
void Walk(Position& pos, Walker& w, int ply, int pliesLeft) {
    using T = SideTraits<S>;
    constexpr Side O = Opposite(S);
    // Every leaf is checked, and about one inner node in three.
    if (pliesLeft == 0 || w.random() % 3 == 0) {
        // Top is Black in the unturned orientation, and turning swaps the sides; this is the
        // colour of the side to move.
        const int colour = (S == Side::Top) == (pos.Flipped == 0) ? nnue::Black : nnue::White;
        // These are the sums the stack built up from the root through the moves and null moves
        // noted since, compared with a full refresh of the same board.
        const Accumulator& kept = w.stack.At(w.network, ply);
        Accumulator fresh;
        nnue::Refresh(w.network, pos.SearchBoard, pos.Flipped, fresh);
        EXPECT_EQ(kept.values, fresh.values) << "ply " << ply;
        const int score = nnue::Output(w.network, kept, colour);
        // The reference is the floating-point score of the real men; the tolerance of 1 allows for
        // the quantised score's truncation.
        EXPECT_NEAR(score, ReferenceScore(w.network, RealMen(pos), colour), 1.0) << "ply " << ply;
        ++w.evaluated;
    }
    if (pliesLeft == 0) return;
    SavePosition(pos, static_cast<std::uint8_t>(ply));
    const std::uint8_t last = GenerateMoves<S>(pos, OrderingHints{}, static_cast<std::uint8_t>(ply));
    // last is the index of the last generated move, so there are last + 1 moves; NoMoves means
    // none.
    if (last == NoMoves) return;
    const Board& b = pos.SearchBoard;
    // Checked only to keep null moves out of positions in check.
    const bool inCheck = AttackedBy<O>(b, (pos.*T::KingSquare)[ply]) != 0;
    // At the root each generated move is tried once. Deeper, only three random picks are made,
    // which keeps the four-ply tree small.
    const int attempts = ply == 1 ? last + 1 : 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Never at the root, never in check, and about one attempt in six.
        if (ply > 1 && !inCheck && w.random() % 6 == 0) {
            // A null move moves no man, so no unmake follows it; continue goes straight to the
            // next attempt.
            CarryPlyState(pos, ply);
            w.stack.NoteNullMove(ply);
            ++w.nullMoves;
            Walk<O>(pos, w, ply + 1, pliesLeft - 1);
            continue;
        }
        const int slot = ply == 1 ? attempt : static_cast<int>(w.random() % (last + 1u));
        const int from = pos.Moves.from(slot, ply), to = pos.Moves.to(slot, ply);
        const PieceCode moving = b[from];
        // The board is ten squares wide, so a straight pawn step changes the square by a multiple
        // of 10 and a diagonal one does not. For example, 55 to 46 is -9. A diagonal step onto an
        // empty square can only be en passant.
        const bool enPassant = moving == T::Pawn && b[to] == Empty && (to - from) % 10 != 0;
        // Only castling moves a king two columns.
        const bool castling = moving == T::King && (to - from == 2 || from - to == 2);
        MakeMoveOf<S>(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
        // Moves are made before their legality is known. A move that leaves the own king attacked
        // is neither noted nor walked, only unmade.
        if (AttackedBy<O>(pos.SearchBoard, (pos.*T::KingSquare)[ply + 1]) == 0) {
            // Noted after the move is made, so the stack reads the board as it stands after it.
            w.stack.NoteMove(pos, ply, from, to);
            w.castlings += castling ? 1 : 0;
            w.enPassants += enPassant ? 1 : 0;
            // A pawn's target square holding anything but a pawn after the move means the pawn
            // promoted.
            if (moving == T::Pawn && pos.SearchBoard[to] != T::Pawn) {
                ++w.promotions;
                if (pos.SearchBoard[to] != T::Queen) ++w.underPromotions;
            }
            Walk<O>(pos, w, ply + 1, pliesLeft - 1);
        }
        // Every made move is unmade, legal or not, before the next attempt.
        UnmakeMove(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
    }
}

TEST(NetworkSums, KeptMoveByMoveTheyEqualSumsFromScratchAlongRandomGames) {
    // With false the weights are random; the test below shows that true gives a network that
    // counts material.
    const Network network = nnue::MakeRandomNetwork(20261214, false);
    Walker w{network, {}, std::mt19937(7)};
    for (const char* fen : WalkFens)
        for (const std::uint8_t flipped : {0, 1}) {
            const auto game = GameAt(fen, flipped);
            ASSERT_NE(game, nullptr) << fen;
            Position& pos = game->position();
            // Ply 1 is the root that Walk starts from.
            w.stack.SetRoot(network, pos, 1);
            const int before = w.evaluated;
            if (pos.topToMove())
                Walk<Side::Top>(pos, w, 1, 4);
            else
                Walk<Side::Bottom>(pos, w, 1, 4);
            // More than 50 checks per position and orientation, so that a few unlucky random draws
            // cannot pass the test unnoticed.
            EXPECT_GT(w.evaluated - before, 50) << fen << " flipped " << int(flipped);
        }
    // Every kind of move was among them.
    EXPECT_GT(w.castlings, 0);
    EXPECT_GT(w.enPassants, 0);
    EXPECT_GT(w.promotions, 0);
    EXPECT_GT(w.underPromotions, 0);
    EXPECT_GT(w.nullMoves, 0);
}

// The score is from the side to move's view, so a position and its colour mirror must score alike.
// Each of the pair is scored in both orientations, and all four scores are compared with the
// unturned original.
TEST(NetworkScores, APositionAndItsColourMirrorScoreTheSameInBothOrientations) {
    const Network network = nnue::MakeRandomNetwork(99, false);
    int differentScores = 0;
    int last = 0;
    for (const char* fen : WalkFens) {
        const std::string mirror = MirrorFen(fen);
        const auto game = GameAt(fen, 0);
        ASSERT_NE(game, nullptr);
        const Position& p = game->position();
        const int score = nnue::EvaluateBoard(network, p.SearchBoard, p.Flipped, p.SideToMove);
        for (const std::string& text : {std::string(fen), mirror})
            for (const std::uint8_t flipped : {0, 1}) {
                const auto other = GameAt(text, flipped);
                ASSERT_NE(other, nullptr) << text;
                const Position& q = other->position();
                EXPECT_EQ(nnue::EvaluateBoard(network, q.SearchBoard, q.Flipped, q.SideToMove), score)
                    << text << " flipped " << int(flipped);
            }
        // last starts at 0, so the first position counts as different when its score is not 0. At
        // least 4 of the 5 positions must differ from the one before.
        differentScores += score != last ? 1 : 0;
        last = score;
    }
    // Not a network that gives every position one score.
    EXPECT_GE(differentScores, 4);
}

// Scores are from the side to move's view. Black without its queen is about +900 for White to move
// and about -900 for Black to move, and White without its b1 knight is about -300.
TEST(NetworkScores, TheMaterialStandInCountsMaterial) {
    const Network network = nnue::MakeRandomNetwork(1, true);
    auto score = [&](const char* fen) {
        const auto game = GameAt(fen, 0);
        const Position& p = game->position();
        return nnue::EvaluateBoard(network, p.SearchBoard, p.Flipped, p.SideToMove);
    };
    const int start = score("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_NEAR(start, 0, 60);
    EXPECT_NEAR(score("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1") - start, 900, 150);
    EXPECT_NEAR(score("rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1") - start, -900, 150);
    EXPECT_NEAR(score("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1") - start, -300, 80);
}

// ---------------------------------------------------------------------------
// The kernels

// A network whose every number may be anything: sums overflow int16 and
// the output's int32, which every kernel must wrap alike.
Network WildNetwork(std::uint32_t seed) {
    Network n;
    std::mt19937 random(seed);
    // Truncating each 32-bit draw to int16 makes every int16 value possible, extremes included.
    auto any16 = [&] { return static_cast<std::int16_t>(random()); };
    for (auto& x : n.weights().input) x = any16();
    for (auto& x : n.weights().inputBias) x = any16();
    for (auto& x : n.weights().output) x = any16();
    n.weights().outputBias = static_cast<std::int32_t>(random());
    return n;
}

// Sse2 and Avx2 are listed in that order, so the last supported one must be the one BestKernel
// picks.
TEST(NetworkKernels, VectorKernelsGiveThePlainKernelsNumbers) {
    std::vector<nnue::Kernel> vector;
    for (const nnue::Kernel k : {nnue::Kernel::Sse2, nnue::Kernel::Avx2})
        if (nnue::KernelSupported(k)) vector.push_back(k);
    if (vector.empty()) GTEST_SKIP() << "no vector kernel on this processor";
    EXPECT_EQ(nnue::BestKernel(), vector.back());

    // The random network gives sums of realistic size; the wild one forces overflow.
    for (const bool wild : {false, true}) {
        Network plain = wild ? WildNetwork(5) : nnue::MakeRandomNetwork(5, false);
        ASSERT_TRUE(plain.setKernel(nnue::Kernel::Scalar));
        std::mt19937 random(11);
        for (const nnue::Kernel k : vector) {
            // A copy of the scalar network with only its kernel changed, so any difference can
            // only come from the kernel.
            Network fast = plain;
            ASSERT_TRUE(fast.setKernel(k));
            const char* name = nnue::KernelName(k);
            // From scratch, on real positions.
            for (const char* fen : WalkFens) {
                // Turned boards, so the kernels are also compared on the flipped squares.
                const auto game = GameAt(fen, 1);
                const Position& p = game->position();
                Accumulator a, b;
                nnue::Refresh(plain, p.SearchBoard, p.Flipped, a);
                nnue::Refresh(fast, p.SearchBoard, p.Flipped, b);
                EXPECT_EQ(a.values, b.values) << name << " " << fen;
                for (const int colour : {0, 1})
                    EXPECT_EQ(nnue::Output(plain, a, colour), nnue::Output(fast, b, colour)) << name << " " << fen;
            }
            // Every count of men taken off and put on, from sums of any value.
            for (int removed = 0; removed <= 2; ++removed)
                for (int added = 0; added <= 2; ++added)
                    for (int round = 0; round < 4; ++round) {
                        // Sums of any value, taken from no position, so updates start from the
                        // edges of the int16 range too.
                        Accumulator parent;
                        for (auto& half : parent.values)
                            for (auto& x : half) x = static_cast<std::int16_t>(random());
                        nnue::ManChanges changes;
                        changes.removed = static_cast<std::uint8_t>(removed);
                        changes.added = static_cast<std::uint8_t>(added);
                        for (auto* list : {&changes.remove, &changes.add})
                            for (auto& man : *list) {
                                const int code = static_cast<int>(random() % 12);
                                // Maps the draws 0–5 onto codes 1–6 and 6–11 onto codes 11–16.
                                // Every slot of both lists is filled, whatever the counts say.
                                man.code = static_cast<PieceCode>(code < 6 ? code + 1 : code + 5);
                                man.cell = static_cast<Square>(SquareAt(static_cast<int>(random() % 8),
                                                                        static_cast<int>(random() % 8)));
                            }
                        Accumulator a, b;
                        nnue::Update(plain, parent, a, changes, 1);
                        nnue::Update(fast, parent, b, changes, 1);
                        EXPECT_EQ(a.values, b.values) << name << " " << added << " on, " << removed << " off";
                        for (const int colour : {0, 1})
                            EXPECT_EQ(nnue::Output(plain, a, colour), nnue::Output(fast, b, colour)) << name;
                        // Into the same sums, as a refresh adds its men.
                        Accumulator inPlace = parent;
                        // Source and destination are the same sums here, which must give what the
                        // separate update gave.
                        nnue::Update(fast, inPlace, inPlace, changes, 1);
                        EXPECT_EQ(inPlace.values, a.values) << name;
                    }
        }
    }
}

}  // namespace
}  // namespace tarvolen::testing
