// Evaluations per second over a fixed set of positions: openings, middle
// games with open kings, pawn endings and minor-piece endings.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "eval/Evaluate.h"

namespace {

using namespace tarvolen;

// The piece placement of a position text onto a board with the top side as
// Black (rank 8 on row 0, file a on column 0).
Board BoardFromPlacement(std::string_view placement) {
    Board board;
    // Every slot starts as Border and only the 64 squares reached through SquareAt are cleared, so
    // anything outside the 8x8 area keeps reading as Border.
    board.fill(Border);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) board[SquareAt(row, column)] = Empty;
    int row = 0, column = 0;
    for (const char c : placement) {
        // Only the placement field is read: a space ends it, so a full position text with side to
        // move and castling fields can be passed in unchanged.
        if (c == ' ') break;
        if (c == '/') {
            ++row;
            column = 0;
        } else if (c >= '1' && c <= '8') {
            // A digit skips that many empty squares. For example, in "2n2n2" the first '2' moves
            // to column 2, 'n' lands there, the next '2' moves from 3 to 5, the second 'n' lands
            // on 5 and the last '2' ends the rank at 8.
            column += c - '0';
        } else {
            PieceCode code = 0;
            switch (c) {
                case 'p': code = TopPawn; break;
                case 'n': code = TopKnight; break;
                case 'b': code = TopBishop; break;
                case 'r': code = TopRook; break;
                case 'q': code = TopQueen; break;
                case 'k': code = TopKing; break;
                case 'P': code = BottomPawn; break;
                case 'N': code = BottomKnight; break;
                case 'B': code = BottomBishop; break;
                case 'R': code = BottomRook; break;
                case 'Q': code = BottomQueen; break;
                case 'K': code = BottomKing; break;
                default: break;
            }
            // An unknown letter leaves code 0, so it writes nothing but still takes up a column.
            // The row and column bounds keep a rank with too many pieces, or a ninth rank, from
            // writing outside the board.
            if (code != 0 && row < 8 && column < 8) board[SquareAt(row, column)] = code;
            ++column;
        }
    }
    return board;
}

// The fixture converts these twelve placements once, and every benchmark iteration walks through
// all of them, so each iteration adds 12 to the count.
constexpr std::array<std::string_view, 12> Placements{
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R",
    "2rq1rk1/pp1bppbp/3p1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1",
    "3r2k1/pp3ppp/2p5/4P3/2P5/1P3P2/P5PP/3R2K1",
    "8/5pk1/6p1/3P4/2K5/8/6PP/8",
    "8/8/4k3/8/2B5/8/3N4/4K3",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1",
    "4k3/8/8/3p4/4P3/3p4/8/4K3",
    "r2q1rk1/1b2bppp/p2p1n2/1p2p3/3NP3/1BN1B3/PPPQ1PPP/2KR3R",
    "8/2b5/8/4k3/8/2P5/2K1B3/8",
};

// Each benchmark builds its own Fixture, so pawn-table contents, lazy bounds and settings changed
// by one benchmark do not carry into another.
struct Fixture {
    std::unique_ptr<Position> pos = std::make_unique<Position>();
    EvalState eval;
    EvalOptions settings;
    std::vector<Board> boards;

    Fixture() {
        // The pawn table is allocated here; BM_EvaluateNoPawnTable releases it again to measure
        // the uncached path.
        eval.Pawns.allocate();
        for (const std::string_view p : Placements) boards.push_back(BoardFromPlacement(p));
    }
};

// Full scan with a warm pawn table, wide window: the typical leaf.
void BM_Evaluate(benchmark::State& state) {
    Fixture f;
    // The benchmark argument goes straight into SpeedLimitMode; the registration below runs it
    // with 0 and 3.
    f.settings.SpeedLimitMode = static_cast<std::uint8_t>(state.range(0));
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        for (const Board& b : f.boards) {
            // Only the board is swapped in. Every other Position field keeps the value it had at
            // construction for all twelve positions.
            f.pos->SearchBoard = b;
            // DoNotOptimize keeps the result observed, so the compiler cannot drop the call as
            // unused.
            benchmark::DoNotOptimize(Evaluate(*f.pos, f.eval, f.settings));
            ++evaluations;
        }
    }
    // kIsRate divides the total over all iterations by the elapsed time, which turns the count
    // into evaluations per second.
    state.counters["evals/s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Evaluate)->Arg(0)->Arg(3);

// Without a pawn table the pawn structure is computed at every call: the
// cost of a pawn-table miss.
void BM_EvaluateNoPawnTable(benchmark::State& state) {
    Fixture f;
    f.eval.Pawns.release();
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        for (const Board& b : f.boards) {
            f.pos->SearchBoard = b;
            benchmark::DoNotOptimize(Evaluate(*f.pos, f.eval, f.settings));
            ++evaluations;
        }
    }
    state.counters["evals/s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluateNoPawnTable);

// A window far below the material: every call leaves by the lazy exit.
void BM_EvaluateLazy(benchmark::State& state) {
    Fixture f;
    // Both bounds are set once before the loop, and nothing inside the loop resets them.
    f.eval.LazyUpper = -1000;
    f.eval.LazyLower = -32500;
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        for (const Board& b : f.boards) {
            f.pos->SearchBoard = b;
            benchmark::DoNotOptimize(Evaluate(*f.pos, f.eval, f.settings));
            ++evaluations;
        }
    }
    state.counters["evals/s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluateLazy);

void BM_MaterialBalance(benchmark::State& state) {
    Fixture f;
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        for (const Board& b : f.boards) {
            f.pos->SearchBoard = b;
            // The counter keeps the name evals/s, so this rate for MaterialBalance alone can be
            // set directly against the full evaluations above.
            benchmark::DoNotOptimize(MaterialBalance(*f.pos));
            ++evaluations;
        }
    }
    state.counters["evals/s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MaterialBalance);

}  // namespace
