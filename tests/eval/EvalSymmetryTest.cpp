// Properties over a few thousand random positions: turning the board and
// exchanging colours (or mirroring the ranks and exchanging colours) gives the
// negated score, the strength limit's offset included where the board is
// turned; a pawn-table hit gives exactly the freshly computed score.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "eval/EvalTerms.h"
#include "eval/Evaluate.h"

namespace tarvolen::testing {
namespace {

struct Army {
    int queens, rooks, bishops, knights, pawns;
};

// One queen and two rooks at most: with more, which queen's square is kept
// and which two rooks are scored depends on the scan order, which does not
// turn with the board.
Army RandomArmy(std::mt19937& rng, bool endgame) {
    if (endgame)
        return Army{static_cast<int>(rng() % 4 == 0), static_cast<int>(rng() % 2), static_cast<int>(rng() % 2),
                    static_cast<int>(rng() % 2), static_cast<int>(rng() % 4)};
    return Army{static_cast<int>(rng() % 2), static_cast<int>(rng() % 3), static_cast<int>(rng() % 3),
                static_cast<int>(rng() % 3), static_cast<int>(rng() % 9)};
}

void Put(std::mt19937& rng, Board& board, PieceCode code) {
    const bool pawn = code == TopPawn || code == BottomPawn;
    for (;;) {
        const int row = pawn ? 1 + static_cast<int>(rng() % 6) : static_cast<int>(rng() % 8);
        const int column = static_cast<int>(rng() % 8);
        const int square = SquareAt(row, column);
        if (board[square] == Empty) {
            board[square] = code;
            return;
        }
    }
}

void RandomBoard(std::mt19937& rng, Board& board, bool endgame) {
    board.fill(Border);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) board[SquareAt(row, column)] = Empty;
    Put(rng, board, TopKing);
    Put(rng, board, BottomKing);
    for (const int offset : {0, 10}) {
        const Army a = RandomArmy(rng, endgame);
        for (int i = 0; i < a.queens; ++i) Put(rng, board, static_cast<PieceCode>(TopQueen + offset));
        for (int i = 0; i < a.rooks; ++i) Put(rng, board, static_cast<PieceCode>(TopRook + offset));
        for (int i = 0; i < a.bishops; ++i) Put(rng, board, static_cast<PieceCode>(TopBishop + offset));
        for (int i = 0; i < a.knights; ++i) Put(rng, board, static_cast<PieceCode>(TopKnight + offset));
        for (int i = 0; i < a.pawns; ++i) Put(rng, board, static_cast<PieceCode>(TopPawn + offset));
    }
}

// Half a turn with the colours exchanged: s -> 119 - s.
Board Turned(const Board& board) {
    Board out = board;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const int s = SquareAt(row, column);
            out[119 - s] = ColourSwap(board[s]);
        }
    return out;
}

// Ranks mirrored with the colours exchanged: row r -> 7 - r, same column.
Board Mirrored(const Board& board) {
    Board out = board;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            out[SquareAt(7 - row, column)] = ColourSwap(board[SquareAt(row, column)]);
    return out;
}

// The bishop-and-knight rule measures the lone king's distance from the
// diagonal through 21 and 98 whichever side wins; under the rank mirror that
// diagonal becomes the other one, so the rule is not mirror-symmetric.
bool BishopAndKnightRuleMayApply(const Board& board) {
    int men[2] = {0, 0}, bishops[2] = {0, 0}, knights[2] = {0, 0};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const PieceCode code = board[SquareAt(row, column)];
            if (code == Empty || code == TopKing || code == BottomKing) continue;
            const int side = code < 10 ? 0 : 1;
            ++men[side];
            if (code == TopBishop || code == BottomBishop) ++bishops[side];
            if (code == TopKnight || code == BottomKnight) ++knights[side];
        }
    if (men[0] + men[1] >= 11) return false;
    for (int s = 0; s < 2; ++s)
        if (men[s] == 2 && bishops[s] == 1 && knights[s] == 1) return true;
    return false;
}

// A score and the score of the exchanged position: exact negation, except
// that a total of 0 comes back as -1 on both sides.
::testing::AssertionResult Negated(int score, int other) {
    if (other == -score || (score == -1 && other == -1)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << score << " against " << other;
}

struct Config {
    int style;
    int speedMode;
    int window;  // lazy window +-window
    int positions;
    int noise = 0;  // the strength limit's offset: the same position turned, another one mirrored
};

class SymmetryBench {
public:
    SymmetryBench() : pos_(std::make_unique<Position>()) {
        eval_.Pawns.allocate();
        pos_->SearchBoard.fill(Border);
    }

    std::int16_t evaluateFresh(const Board& board, std::uint8_t flipped, std::uint8_t ply) {
        eval_.Pawns.clear();
        return evaluate(board, flipped, ply);
    }
    std::int16_t evaluate(const Board& board, std::uint8_t flipped, std::uint8_t ply) {
        pos_->SearchBoard = board;
        pos_->Flipped = flipped;
        pos_->CurrentPly = ply;
        return Evaluate(*pos_, eval_, settings_);
    }

    EvalOptions settings_;
    EvalState eval_;

private:
    std::unique_ptr<Position> pos_;
};

TEST(EvalSymmetry, TurnedAndMirroredPositionsScoreNegated) {
    const Config configs[] = {
        {2, 0, 32500, 1500}, {4, 0, 32500, 500}, {6, 0, 32500, 500}, {2, 3, 32500, 500}, {2, 0, 300, 500},
        {2, 0, 32500, 500, 200}, {2, 0, 300, 500, 200},
    };
    std::mt19937 rng(20240611u);
    SymmetryBench bench;
    int mirrorSkipped = 0, endgames = 0;
    for (const Config& config : configs) {
        bench.settings_.SpeculativeStyle = static_cast<std::uint8_t>(config.style);
        bench.settings_.SpeedLimitMode = static_cast<std::uint8_t>(config.speedMode);
        bench.settings_.VaryMoves = false;
        bench.settings_.EvalNoise = static_cast<std::int16_t>(config.noise);
        bench.eval_.NoiseSeed = 4242;
        bench.eval_.LazyUpper = static_cast<std::int16_t>(config.window);
        bench.eval_.LazyLower = static_cast<std::int16_t>(-config.window);
        for (int i = 0; i < config.positions; ++i) {
            Board board;
            RandomBoard(rng, board, i % 2 == 1);
            const auto flipped = static_cast<std::uint8_t>(rng() % 2);
            const auto ply = static_cast<std::uint8_t>(1 + rng() % 60);
            // The other side's turn in the exchanged positions: the ply parity
            // flips, and with it the wrong-bishop allowance.
            const auto otherPly = static_cast<std::uint8_t>(ply + 1);
            const int score = bench.evaluateFresh(board, flipped, ply);

            const int turned = bench.evaluateFresh(Turned(board), static_cast<std::uint8_t>(1 - flipped), otherPly);
            EXPECT_TRUE(Negated(score, turned)) << "turned, style " << config.style << " mode " << config.speedMode
                                                << " position " << i;

            if (config.noise != 0) {
                // The mirrored position is another one, with another offset.
            } else if (BishopAndKnightRuleMayApply(board)) {
                ++mirrorSkipped;
            } else {
                const int mirrored = bench.evaluateFresh(Mirrored(board), flipped, otherPly);
                EXPECT_TRUE(Negated(score, mirrored))
                    << "mirrored, style " << config.style << " mode " << config.speedMode << " position " << i;
            }
            ScanRecord record;
            std::int16_t unused = 0;
            ScanReduced(board, record, unused);
            if (record.side[0].menCount + record.side[1].menCount < 11) ++endgames;
        }
    }
    // The sample reaches the endgame rules often and the skipped rule rarely.
    EXPECT_GT(endgames, 1000);
    EXPECT_LT(mirrorSkipped, 200);
}

TEST(EvalSymmetry, PawnTableHitEqualsFreshComputation) {
    std::mt19937 rng(777u);
    SymmetryBench bench;
    for (int i = 0; i < 1000; ++i) {
        Board board;
        RandomBoard(rng, board, i % 3 == 0);
        const auto flipped = static_cast<std::uint8_t>(rng() % 2);
        const int fresh = bench.evaluateFresh(board, flipped, 1);
        EXPECT_EQ(bench.evaluate(board, flipped, 1), fresh) << "position " << i;

        ScanRecord record;
        std::int16_t positional = 0;
        ScanFull(board, record, positional);
        const PawnKey key = PawnKeyOf(record);
        EXPECT_EQ(bench.eval_.Pawns.Entries[key.slot].score, PawnStructure(board, record, flipped)) << "position " << i;
    }
}

}  // namespace
}  // namespace tarvolen::testing
