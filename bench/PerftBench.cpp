// Speed of generation, make/unmake and the attack test together: move-path
// counting from the initial position.
#include <benchmark/benchmark.h>

#include <memory>

#include "position/Perft.h"
#include "position/Position.h"

namespace {

using namespace tarvolen;

// The initial position as a new game sets it up (Flipped 0: Black on top).
std::unique_ptr<Position> InitialPosition() {
    auto pos = std::make_unique<Position>();
    pos->GameBoard.fill(Border);
    pos->SearchBoard.fill(Border);
    pos->LineBoard.fill(Border);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) pos->GameBoard[SquareAt(row, column)] = Empty;
    const PieceCode backRow[8] = {TopRook, TopKnight, TopBishop, TopQueen, TopKing, TopBishop, TopKnight, TopRook};
    for (int column = 0; column < 8; ++column) {
        pos->GameBoard[SquareAt(0, column)] = backRow[column];
        pos->GameBoard[SquareAt(1, column)] = TopPawn;
        pos->GameBoard[SquareAt(6, column)] = BottomPawn;
        pos->GameBoard[SquareAt(7, column)] = static_cast<PieceCode>(backRow[column] + 10);
    }
    pos->LastMoveIndex.fill(NoMoves);
    pos->CastleRights.fill(33);
    pos->EpFile.fill(10);
    pos->Moves.From.fill(21);
    pos->Moves.To.fill(21);
    pos->Moves.Promotion.fill(5);
    pos->SquareBackup.fill(Border);
    PreparePerftRoot(*pos);
    return pos;
}

void BM_PerftInitialPosition(benchmark::State& state) {
    auto pos = InitialPosition();
    const int depth = static_cast<int>(state.range(0));
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        // White (the bottom side with Flipped 0) moves first.
        const std::uint64_t n = Perft(*pos, false, depth);
        benchmark::DoNotOptimize(n);
        nodes += n;
    }
    state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes) / static_cast<double>(state.iterations()));
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PerftInitialPosition)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
