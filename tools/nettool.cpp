// tarvolen_nettool: makes and checks network files (.tvnn) for the strong
// search's learned evaluation.
//
//   tarvolen_nettool --random SEED [--material] --out FILE
//       writes a network of random weights from SEED (the same seed, the
//       same file); with --material eight hidden values count material, so
//       that the network plays like a material count with some noise.  The
//       stand-in data/network.tvnn, until a trained network replaces it, is
//       "--random 1 --material".
//   tarvolen_nettool --check FILE [FEN ...]
//       reads FILE as the engine does and prints why it is refused, or its
//       description, length, hash and the score of each FEN (default: a few
//       fixed positions) from the side to move's view.
//
// Exit code 0 on success, 1 when a file is refused or cannot be written,
// 2 on wrong usage.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "eval/network/Accumulator.h"
#include "eval/network/NetworkFile.h"
#include "position/Game.h"

namespace {

using namespace tarvolen;

constexpr const char* Usage =
    "usage: tarvolen_nettool --random SEED [--material] --out FILE\n"
    "       tarvolen_nettool --check FILE [FEN ...]\n";

const char* const CheckPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
    "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/5k2/8/8/8/8/2K5/4Q3 w - - 0 1",
};

int Check(const std::string& path, const std::vector<std::string>& fens) {
    nnue::Network network;
    const nnue::ReadResult result = nnue::ReadNetworkFile(path, network);
    if (!result.ok) {
        std::fprintf(stderr, "%s refused: %s\n", path.c_str(), result.reason.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes = nnue::WriteNetwork(network);
    std::printf("%s: a valid network, %zu bytes, hash %016llx\nDescription: %s\n", path.c_str(), bytes.size(),
                static_cast<unsigned long long>(nnue::Fnv1a64(std::span(bytes).first(bytes.size() - 8))),
                network.description().c_str());
    Game game;
    game.NewGame();
    for (const std::string& fen : fens) {
        if (!game.SetUpPosition(fen)) {
            std::printf("%6s  %s (not a playable position)\n", "?", fen.c_str());
            continue;
        }
        const Position& pos = game.position();
        const int score = nnue::EvaluateBoard(network, pos.GameBoard, pos.Flipped, pos.SideToMove);
        std::printf("%6d  %s\n", score, fen.c_str());
    }
    return 0;
}

int MakeRandom(std::uint64_t seed, bool material, const std::string& out) {
    const nnue::Network network = nnue::MakeRandomNetwork(seed, material);
    std::string reason;
    if (!nnue::WriteNetworkFile(network, out, reason)) {
        std::fprintf(stderr, "tarvolen_nettool: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--check") {
        std::vector<std::string> fens(args.begin() + 2, args.end());
        if (fens.empty()) fens.assign(std::begin(CheckPositions), std::end(CheckPositions));
        return Check(args[1], fens);
    }
    if (args.size() >= 4 && args[0] == "--random") {
        char* end = nullptr;
        const unsigned long long seed = std::strtoull(args[1].c_str(), &end, 10);
        bool material = false;
        std::string out;
        bool ok = end != nullptr && *end == '\0' && !args[1].empty();
        for (std::size_t i = 2; ok && i < args.size(); ++i) {
            if (args[i] == "--material") {
                material = true;
            } else if (args[i] == "--out" && i + 1 < args.size()) {
                out = args[++i];
            } else {
                ok = false;
            }
        }
        if (ok && !out.empty()) return MakeRandom(seed, material, out);
    }
    std::fputs(Usage, stderr);
    return 2;
}
