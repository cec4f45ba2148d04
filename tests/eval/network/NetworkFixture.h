// What the network tests share: positions set up as games set them up (in
// either orientation of the board), the men of a position in real colours
// and squares read through the test's own coordinates, and the network's
// score computed the plain way, in floating point, from the numbers as the
// trainer sees them (weights / QA, output weights / QB).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "eval/network/Accumulator.h"
#include "eval/network/Network.h"
#include "position/Attacks.h"
#include "position/Game.h"
#include "position/MakeMove.h"
#include "position/PositionFixture.h"

namespace tarvolen::testing {

// The position of 'fen' as a game holds it, with the board turned when
// 'flipped' is 1, on the search board with ply 1 ready for the first move.
inline std::unique_ptr<Game> GameAt(std::string_view fen, std::uint8_t flipped) {
    auto game = std::make_unique<Game>();
    game->NewGame();
    if (!game->SetUpPosition(fen)) return nullptr;
    if (game->position().Flipped != flipped) game->Turn();
    Position& pos = game->position();
    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.TopKingSquare[1] = static_cast<std::uint8_t>(FindKing<Side::Top>(pos.SearchBoard));
    pos.BottomKingSquare[1] = static_cast<std::uint8_t>(FindKing<Side::Bottom>(pos.SearchBoard));
    return game;
}

struct RealMan {
    int colour;  // 0 White, 1 Black
    int kind;    // 0 pawn .. 5 king
    int square;  // a1 = 0 .. h8 = 63
};

// The men on the search board, found by real square names.
inline std::vector<RealMan> RealMen(const Position& pos) {
    std::vector<RealMan> men;
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const char name[2] = {static_cast<char>('a' + file), static_cast<char>('1' + rank)};
            const PieceCode code = pos.SearchBoard[SquareOf(pos.Flipped, std::string_view(name, 2))];
            if (code == Empty) continue;
            const bool top = code < 10;
            const bool black = top == (pos.Flipped == 0);
            men.push_back(RealMan{black ? 1 : 0, code % 10 - 1, rank * 8 + file});
        }
    return men;
}

// The score in centipawns, side to move's view, in floating point.
inline double ReferenceScore(const nnue::Network& network, const std::vector<RealMan>& men, int colourToMove) {
    const nnue::Weights& w = network.weights();
    constexpr double qa = nnue::QA, qb = nnue::QB;
    std::array<std::array<double, nnue::Hidden>, 2> sums{};
    for (int perspective = 0; perspective < 2; ++perspective)
        for (int j = 0; j < nnue::Hidden; ++j) {
            double sum = w.inputBias[j] / qa;
            for (const RealMan& m : men) {
                // Own men first; Black sees the board flipped vertically.
                const int input = (m.colour == perspective ? 0 : 384) + 64 * m.kind +
                                  (perspective == 0 ? m.square : m.square ^ 56);
                sum += w.input[static_cast<std::size_t>(input) * nnue::Hidden + j] / qa;
            }
            sums[perspective][j] = sum;
        }
    double out = w.outputBias / (qa * qb);
    for (int j = 0; j < nnue::Hidden; ++j) {
        out += std::clamp(sums[colourToMove][j], 0.0, 1.0) * w.output[j] / qb;
        out += std::clamp(sums[colourToMove ^ 1][j], 0.0, 1.0) * w.output[nnue::Hidden + j] / qb;
    }
    return out * nnue::Scale;
}

}  // namespace tarvolen::testing
