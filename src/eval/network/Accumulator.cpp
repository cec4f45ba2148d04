/*
 * Builds the network's two perspective sums and turns them into a score. Refresh starts from the
 * input bias and adds one weight row per man on the board. Update writes the child's sums as the
 * parent's plus the rows of added men minus those of removed men. Output reads the side to move's
 * sums before the other side's, and EvaluateBoard chains Refresh and Output.
 */
#include "eval/network/Accumulator.h"

#include <cstdint>

#include "eval/network/Kernels.h"

namespace tarvolen::nnue {

void Refresh(const Network& network, const Board& board, std::uint8_t flipped, Accumulator& accumulator) {
    const Weights& w = network.weights();
    const Kernel kernel = network.kernel();
    for (auto& half : accumulator.values) half = w.inputBias;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const Square cell = SquareAt(row, column);
            const PieceCode code = board[cell];
            // Skips any code that is neither a top nor a bottom piece, so only men contribute
            // rows.
            if (IsTopPiece[code] == 0 && IsBottomPiece[code] == 0) continue;
            const ManInputs inputs = InputsOf(code, cell, flipped);
            const kernels::Row white = w.Row(inputs.white);
            const kernels::Row black = w.Row(inputs.black);
            // Each man is a one-row update done in place: the source and destination are the same
            // buffer, and no rows are removed.
            kernels::Update(kernel, accumulator.values[White].data(), accumulator.values[White].data(), &white, 1,
                            nullptr, 0);
            kernels::Update(kernel, accumulator.values[Black].data(), accumulator.values[Black].data(), &black, 1,
                            nullptr, 0);
        }
}

void Update(const Network& network, const Accumulator& parent, Accumulator& child, const ManChanges& changes,
            std::uint8_t flipped) {
    const Weights& w = network.weights();
    // These are value-initialised, and only the first 'added' and 'removed' entries are passed to
    // the kernel.
    std::array<kernels::Row, 2> addWhite{}, addBlack{}, removeWhite{}, removeBlack{};
    for (int k = 0; k < changes.added; ++k) {
        const ManInputs inputs = InputsOf(changes.add[k].code, changes.add[k].cell, flipped);
        addWhite[k] = w.Row(inputs.white);
        addBlack[k] = w.Row(inputs.black);
    }
    for (int k = 0; k < changes.removed; ++k) {
        const ManInputs inputs = InputsOf(changes.remove[k].code, changes.remove[k].cell, flipped);
        removeWhite[k] = w.Row(inputs.white);
        removeBlack[k] = w.Row(inputs.black);
    }
    const Kernel kernel = network.kernel();
    kernels::Update(kernel, parent.values[White].data(), child.values[White].data(), addWhite.data(), changes.added,
                    removeWhite.data(), changes.removed);
    kernels::Update(kernel, parent.values[Black].data(), child.values[Black].data(), addBlack.data(), changes.added,
                    removeBlack.data(), changes.removed);
}

int Output(const Network& network, const Accumulator& accumulator, int colourToMove) {
    const Weights& w = network.weights();
    // The side to move's sums go first and the other side's second, matching the two halves of the
    // output weights.
    const std::int32_t sum = kernels::Output(network.kernel(), accumulator.values[colourToMove].data(),
                                             accumulator.values[colourToMove ^ 1].data(), w.output.data());
    // The bias joins the int32 sum (wrapping like it); the scaling is int64.
    const auto total =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(w.outputBias));
    // The product is taken in int64, and the division truncates toward zero, so for example -7 / 2
    // gives -3.
    return static_cast<int>(static_cast<std::int64_t>(total) * Scale / (QA * QB));
}

int EvaluateBoard(const Network& network, const Board& board, std::uint8_t flipped, int colourToMove) {
    Accumulator accumulator;
    Refresh(network, board, flipped, accumulator);
    return Output(network, accumulator, colourToMove);
}

}  // namespace tarvolen::nnue
