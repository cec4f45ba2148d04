// The cost of an evaluation: the network's (its sums updated for the move
// just made, then the output) against the classic evaluation's, on the
// same nodes, side by side in one run.
//
// Usage: tarvolen_network_bench [EVALUATIONS [KERNEL]]
//   EVALUATIONS  nodes evaluated each way and round (default 2000000)
//   KERNEL       scalar, SSE2 or AVX2 (default: the fastest this processor runs)
//
// Random games (a fixed seed) from a few positions, eight plies deep and
// back, 64 times from each, are recorded once and then replayed: at every
// node the move's changes are noted, as the strong search notes them, and
// the node is evaluated.  The replay runs three ways: without evaluating
// (the moves' own cost), with the network, with the classic evaluation;
// each evaluation's CPU time is the difference over the count.  Instructions, which do not depend on the
// machine's load, come from tools/instructions-per-eval.sh: valgrind's
// callgrind counting only inside EvaluateByNetwork and EvaluateClassic.
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eval/EvalState.h"
#include "eval/Evaluate.h"
#include "eval/network/AccumulatorStack.h"
#include "eval/network/NetworkFile.h"
#include "position/Attacks.h"
#include "position/Game.h"
#include "position/Generate.h"
#include "position/MakeMove.h"

namespace {

using namespace tarvolen;

const char* const Fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1",
};

// One step of the recorded walk: a move made at 'ply' (and the node after
// it evaluated), or the move of 'ply' taken back.
struct Step {
    std::uint8_t ply;
    std::uint8_t from;
    std::uint8_t to;
    std::uint8_t promotion;
    bool make;
};

// The walk, recorded once: for each root, 64 random paths of 8 plies.
struct Walk {
    std::vector<std::unique_ptr<Game>> roots;
    std::vector<std::vector<Step>> steps;  // by root
    std::uint64_t evaluations = 0;
};

template <Side S>
void Record(Position& pos, std::mt19937& random, std::vector<Step>& steps, int ply, int plies, std::uint64_t& count) {
    using T = SideTraits<S>;
    constexpr Side O = Opposite(S);
    if (plies == 0) return;
    SavePosition(pos, static_cast<std::uint8_t>(ply));
    const std::uint8_t last = GenerateMoves<S>(pos, OrderingHints{}, static_cast<std::uint8_t>(ply));
    if (last == NoMoves) return;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int slot = static_cast<int>(random() % (last + 1u));
        const Step step{static_cast<std::uint8_t>(ply), pos.Moves.from(slot, ply), pos.Moves.to(slot, ply),
                        pos.Moves.promotion(slot, ply), true};
        MakeMoveOf<S>(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
        const bool legal = AttackedBy<O>(pos.SearchBoard, (pos.*T::KingSquare)[ply + 1]) == 0;
        if (legal) {
            steps.push_back(step);
            ++count;
            Record<O>(pos, random, steps, ply + 1, plies - 1, count);
        }
        UnmakeMove(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
        if (legal) {
            steps.push_back(Step{static_cast<std::uint8_t>(ply), 0, 0, 0, false});
            return;
        }
    }
}

// The search board at the root, ply 1 ready for the first move.
void SetUpRoot(Position& pos) {
    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.TopKingSquare[1] = static_cast<std::uint8_t>(FindKing<Side::Top>(pos.SearchBoard));
    pos.BottomKingSquare[1] = static_cast<std::uint8_t>(FindKing<Side::Bottom>(pos.SearchBoard));
}

Walk RecordWalk() {
    Walk walk;
    std::mt19937 random(20261214);
    for (const char* fen : Fens) {
        auto game = std::make_unique<Game>();
        game->NewGame();
        if (!game->SetUpPosition(fen)) {
            std::fprintf(stderr, "tarvolen_network_bench: cannot set up %s\n", fen);
            std::exit(1);
        }
        Position& pos = game->position();
        SetUpRoot(pos);
        std::vector<Step> steps;
        for (int path = 0; path < 64; ++path) {
            if (pos.topToMove())
                Record<Side::Top>(pos, random, steps, 1, 8, walk.evaluations);
            else
                Record<Side::Bottom>(pos, random, steps, 1, 8, walk.evaluations);
        }
        walk.roots.push_back(std::move(game));
        walk.steps.push_back(std::move(steps));
    }
    return walk;
}

enum class Mode { WalkOnly, Network, Classic };

struct Evaluator {
    const nnue::Network& network;
    nnue::AccumulatorStack& sums;
    EvalState& eval;
    EvalOptions options;
};

// The network's whole work at a node: the move's changes noted, the sums
// brought up to date, the output.
[[gnu::noinline]] int EvaluateByNetwork(Evaluator& e, const Position& pos, const Step& step, int colour) {
    e.sums.NoteMove(pos, step.ply, step.from, step.to);
    return e.sums.Evaluate(e.network, step.ply + 1, colour);
}

[[gnu::noinline]] int EvaluateClassic(Evaluator& e, Position& pos, int ply) {
    pos.CurrentPly = static_cast<std::uint8_t>(ply);
    e.eval.LazyUpper = 32500;
    e.eval.LazyLower = -32500;
    return Evaluate(pos, e.eval, e.options);
}

struct Run {
    double seconds = 0;
    std::uint64_t evaluations = 0;
    std::int64_t checksum = 0;
};

// Replays the walk until 'target' nodes were visited.
Run Replay(Walk& walk, Mode mode, std::uint64_t target, Evaluator& e) {
    Run run;
    // CPU time, so that other work on the machine counts less.
    const std::clock_t start = std::clock();
    while (run.evaluations < target) {
        for (std::size_t r = 0; r < walk.roots.size() && run.evaluations < target; ++r) {
            Position& pos = walk.roots[r]->position();
            SetUpRoot(pos);
            if (mode == Mode::Network) e.sums.SetRoot(e.network, pos, 1);
            for (const Step& step : walk.steps[r]) {
                const int ply = step.ply;
                if (!step.make) {
                    UnmakeMove(pos, 0, step.ply);
                    continue;
                }
                pos.Moves.from(0, ply) = step.from;
                pos.Moves.to(0, ply) = step.to;
                pos.Moves.promotion(0, ply) = step.promotion;
                SavePosition(pos, step.ply);
                MakeMove(pos, 0, step.ply);
                ++run.evaluations;
                if (mode == Mode::Network) {
                    // The side to move after a move at an odd ply is the root's opponent.
                    const bool topMoves = pos.topToMove() == (ply % 2 == 0);
                    const int colour = topMoves == (pos.Flipped == 0) ? nnue::Black : nnue::White;
                    run.checksum += EvaluateByNetwork(e, pos, step, colour);
                } else if (mode == Mode::Classic) {
                    run.checksum += EvaluateClassic(e, pos, ply + 1);
                }
            }
        }
    }
    run.seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t target = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000000;
    if (target == 0) {
        std::fprintf(stderr, "usage: tarvolen_network_bench [EVALUATIONS [scalar|SSE2|AVX2]]\n");
        return 2;
    }
    nnue::Network network = nnue::BuiltInNetwork();
    if (argc > 2) {
        const std::string name = argv[2];
        bool known = false;
        for (const nnue::Kernel k : {nnue::Kernel::Scalar, nnue::Kernel::Sse2, nnue::Kernel::Avx2})
            if (name == nnue::KernelName(k)) {
                known = true;
                if (!network.setKernel(k)) {
                    std::fprintf(stderr, "tarvolen_network_bench: this processor has no %s\n", name.c_str());
                    return 2;
                }
            }
        if (!known) {
            std::fprintf(stderr, "tarvolen_network_bench: unknown kernel %s (scalar, SSE2, AVX2)\n", name.c_str());
            return 2;
        }
    }
    EvalState eval;
    if (!eval.Pawns.allocate()) return 1;
    auto sums = std::make_unique<nnue::AccumulatorStack>();
    Evaluator e{network, *sums, eval, EvalOptions{}};
    Walk walk = RecordWalk();
    std::printf("Network kernel: %s; a walk of %llu nodes from %zu positions, replayed\n",
                nnue::KernelName(network.kernel()), static_cast<unsigned long long>(walk.evaluations),
                walk.roots.size());
    // Alternating, three times, so that a change of the machine's load shows.
    for (int round = 1; round <= 3; ++round) {
        const Run alone = Replay(walk, Mode::WalkOnly, target, e);
        const Run net = Replay(walk, Mode::Network, target, e);
        const Run classic = Replay(walk, Mode::Classic, target, e);
        const auto perNode = [](const Run& r) { return r.seconds * 1e9 / static_cast<double>(r.evaluations); };
        const double netNs = perNode(net) - perNode(alone), classicNs = perNode(classic) - perNode(alone);
        std::printf("round %d: %llu nodes; moves alone %.1f ns a node; an evaluation: network %.1f ns, classic "
                    "%.1f ns (network / classic %.2f)  [checksums %lld %lld]\n",
                    round, static_cast<unsigned long long>(net.evaluations), perNode(alone), netNs, classicNs,
                    netNs / classicNs, static_cast<long long>(net.checksum), static_cast<long long>(classic.checksum));
    }
    return 0;
}
