// The set-based mobility counts and square-set helpers against plain walks
// over the mailbox board, on random boards of every density.
#include <gtest/gtest.h>

#include <random>

#include "eval/Mobility.h"
#include "eval/SquareSets.h"
#include "position/Position.h"

namespace tarvolen::testing {
namespace {

// Mailbox board with a border around 64 playing squares, plus the sets of top and bottom men built
// from the same squares, so the set-based counts and the plain walks read one position.
struct RandomPosition {
    Board board{};
    SquareSet top = 0, bottom = 0;

    // Each playing square empty, or with a man of either side, at the given
    // percentage; pawns anywhere, the edge rows included.
    RandomPosition(std::mt19937& rng, int percent) {
        // Filling with Border first leaves a non-empty frame around the playing squares, so each
        // ray in rays stops at the edge and off-board knight jumps weigh 0.
        board.fill(Border);
        for (int idx = 0; idx < 64; ++idx) {
            PieceCode code = Empty;
            if (static_cast<int>(rng() % 100) < percent) {
                // A piece code from 1 to 6, and half the time the same code plus 10; IsTopPiece
                // and IsBottomPiece then decide which side's set it joins.
                code = static_cast<PieceCode>(1 + rng() % 6);
                if (rng() % 2 == 1) code = static_cast<PieceCode>(code + 10);
            }
            board[SquareOfIdx(idx)] = code;
            if (IsTopPiece[code]) top |= IdxBit(idx);
            if (IsBottomPiece[code]) bottom |= IdxBit(idx);
        }
    }
    SquareSet occupied() const { return top | bottom; }
    // What a target square is worth to a man of the top (or bottom) side:
    // empty 1, enemy 2, own or border 0.
    int weight(int square, bool topSide) const {
        const PieceCode code = board[square];
        if (code == Empty) return 1;
        return (topSide ? IsBottomPiece[code] : IsTopPiece[code]) ? 2 : 0;
    }
    // For each step, counts the empty squares until the first non-empty one, then adds that
    // square's weight; e.g. three empty squares then an enemy man give 3 + 2 = 5, then the border
    // gives 3 + 0.
    int rays(int square, bool topSide, std::initializer_list<int> steps) const {
        int count = 0;
        for (const int step : steps) {
            int target = square + step;
            while (board[target] == Empty) {
                ++count;
                target += step;
            }
            count += weight(target, topSide);
        }
        return count;
    }
};

TEST(EvalMobility, SetCountsEqualWalksOnTheBoard) {
    std::mt19937 rng(4242u);
    for (int i = 0; i < 3000; ++i) {
        const RandomPosition p(rng, static_cast<int>(rng() % 101));
        const SquareSet empty = ~p.occupied();
        for (const bool topSide : {true, false}) {
            const SquareSet own = topSide ? p.top : p.bottom;
            const SquareSet enemy = topSide ? p.bottom : p.top;
            int pawnWalk = 0;
            for (int idx = 0; idx < 64; ++idx) {
                const int square = SquareOfIdx(idx);
                EXPECT_EQ(mobility::RookMobility(idx, p.occupied(), enemy), p.rays(square, topSide, {+10, +1, -10, -1}))
                    << "position " << i << " idx " << idx;
                // Starting at -1, not 0, makes the check below fail if BishopMobility never writes
                // the count, since men is never negative.
                int neighbours = -1;
                EXPECT_EQ(mobility::BishopMobility(idx, p.occupied(), enemy, neighbours),
                          p.rays(square, topSide, {+11, +9, -11, -9}))
                    << "position " << i << " idx " << idx;
                // The reference neighbour count: men of either side on the four diagonal
                // neighbours, own and enemy alike.
                int men = 0;
                for (const int step : {-11, -9, +9, +11})
                    men += IsTopPiece[p.board[square + step]] + IsBottomPiece[p.board[square + step]];
                EXPECT_EQ(neighbours, men) << "position " << i << " idx " << idx;
                int knight = 0;
                // All eight jumps are weighed and the sum halved with truncation: two empty
                // targets and one enemy give (1 + 1 + 2) / 2 = 2, a single empty target gives 0.
                for (const int jump : {+8, -8, +12, -12, +19, -19, +21, -21}) knight += p.weight(square + jump, topSide);
                EXPECT_EQ(mobility::KnightMobility(idx, empty, enemy), knight / 2) << "position " << i << " idx " << idx;
                // Every own man is walked as a pawn: 1 for an empty square straight ahead, 2 for
                // each diagonal forward square holding an enemy; no double step is counted.
                if ((own >> idx) & 1) {
                    const int forward = topSide ? +10 : -10;
                    pawnWalk += (p.board[square + forward] == Empty ? 1 : 0) +
                                (p.weight(square + forward + 1, topSide) == 2 ? 2 : 0) +
                                (p.weight(square + forward - 1, topSide) == 2 ? 2 : 0);
                }
            }
            const int pawns = topSide ? mobility::PawnMobility<true>(own, empty, enemy)
                                      : mobility::PawnMobility<false>(own, empty, enemy);
            EXPECT_EQ(pawns, pawnWalk) << "position " << i;
        }
        // Both sides' pawns at once, top minus bottom: any subsets of each
        // side's men as its pawns.
        const SquareSet topPawns = p.top & (static_cast<SquareSet>(rng()) << 32 | rng());
        const SquareSet bottomPawns = p.bottom & (static_cast<SquareSet>(rng()) << 32 | rng());
        // The combined count must equal the top side's pawn count minus the bottom side's, each
        // taken with the other side as enemy.
        EXPECT_EQ(mobility::PawnMobilityBalance(topPawns, bottomPawns, empty, p.top, p.bottom),
                  mobility::PawnMobility<true>(topPawns, empty, p.bottom) -
                      mobility::PawnMobility<false>(bottomPawns, empty, p.top))
            << "position " << i;
    }
}

TEST(EvalSquareSets, CountsFirstSquaresAndBytes) {
    std::mt19937_64 rng(99u);
    for (int i = 0; i < 2000; ++i) {
        SquareSet set = rng();
        // The three rounds give sets with about one half, one quarter and one eighth of the
        // squares.
        if (i % 3 == 1) set &= rng();
        if (i % 3 == 2) set &= rng() & rng();
        int count = 0;
        for (int idx = 0; idx < 64; ++idx) count += static_cast<int>((set >> idx) & 1);
        EXPECT_EQ(SquareCount(set), count);
        // n from 0 through 64 covers keeping nothing, fewer than the set holds, and the whole set.
        for (const int n : {0, 1, 2, 16, 64}) {
            const SquareSet first = FirstSquares(set, n);
            EXPECT_EQ(SquareCount(first), count < n ? count : n);
            EXPECT_EQ(first & ~set, 0u);
            // Every square kept comes before every square left out.
            const SquareSet rest = set & ~first;
            // The order check needs both parts non-empty, as LastIdx and FirstIdx are only
            // compared on real squares.
            if (first != 0 && rest != 0) {
                EXPECT_LT(LastIdx(first), FirstIdx(rest));
            }
        }
        // For each line, bit k of the row byte is square 8 x line + k and bit k of the column byte
        // is square 8 x k + line.
        for (int line = 0; line < 8; ++line) {
            std::uint32_t row = 0, column = 0;
            for (int k = 0; k < 8; ++k) {
                row |= static_cast<std::uint32_t>((set >> (8 * line + k)) & 1) << k;
                column |= static_cast<std::uint32_t>((set >> (8 * k + line)) & 1) << k;
            }
            EXPECT_EQ(RowByte(set, line), row);
            EXPECT_EQ(ColumnByte(set, line), column);
        }
    }
}

}  // namespace
}  // namespace tarvolen::testing
