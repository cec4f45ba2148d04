// The learned evaluation: an "efficiently updatable" network.
//
// 768 inputs (a man of a colour and kind on a square) feed one transformer
// of 256 hidden values per perspective, shared by both perspectives; each
// perspective's values are clipped to 0..1 (0..QA quantised), the side to
// move's half comes first, and one output neuron gives the score.  The
// weights are kept quantised (int16, the output bias int32) exactly as the
// .tvnn file holds them; NetworkFile.h reads and writes that file.
//
// One Network object owns the weights; the searching threads only read it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvolen::nnue {

inline constexpr int Inputs = 768;
inline constexpr int Hidden = 256;
// Centipawns per unit of the output, and the quantisation of the
// transformer (QA) and of the output weights (QB).
inline constexpr int Scale = 400;
inline constexpr int QA = 255;
inline constexpr int QB = 64;

// Real colours, as Position::SideToMove counts them.
inline constexpr int White = 0;
inline constexpr int Black = 1;

// The input of a man of 'colour', kind 0..5 (pawn, knight, bishop, rook,
// queen, king), on real square 0..63 (a1 = 0, h1 = 7, a8 = 56), seen from
// 'perspective': that side's own men first, and Black sees the board
// flipped vertically, so that a position and its colour mirror give the
// same score.
constexpr int FeatureIndex(int perspective, int colour, int kind, int square) {
    const int own = colour == perspective ? 0 : 384;
    return own + 64 * kind + (perspective == White ? square : square ^ 56);
}

// The numbers of a network as the file holds them.
struct Weights {
    alignas(64) std::array<std::int16_t, Inputs * Hidden> input{};  // input-major: input i's 256 at i x 256
    alignas(64) std::array<std::int16_t, Hidden> inputBias{};
    alignas(64) std::array<std::int16_t, 2 * Hidden> output{};     // side to move's 256 first
    std::int32_t outputBias = 0;

    // The 256 weights of one input.
    const std::int16_t* Row(int index) const { return input.data() + static_cast<std::size_t>(index) * Hidden; }
};

// The code that runs the sums: plain C++ (the reference), SSE2 (every
// x86-64 processor) or AVX2 (chosen at run time where the processor has it).
enum class Kernel : std::uint8_t { Scalar, Sse2, Avx2 };
bool KernelSupported(Kernel kernel);
// The fastest kernel this processor runs.
Kernel BestKernel();
const char* KernelName(Kernel kernel);

class Network {
public:
    // All weights 0 (every position scores 0), the best kernel.
    Network();
    Network(const Network& other);
    Network& operator=(const Network& other);
    Network(Network&&) noexcept = default;
    Network& operator=(Network&&) noexcept = default;
    ~Network() = default;

    const Weights& weights() const { return *weights_; }
    Weights& weights() { return *weights_; }

    // What data and training made it (the file's description text).
    const std::string& description() const { return description_; }
    void setDescription(std::string text) { description_ = std::move(text); }

    Kernel kernel() const { return kernel_; }
    // False (and the kernel kept) when this processor cannot run it.
    bool setKernel(Kernel kernel);

private:
    std::unique_ptr<Weights> weights_;
    std::string description_;
    Kernel kernel_;
};

// A network of random weights from 'seed' (the same seed, the same
// network), for tests and as a stand-in until a trained one exists.  The
// transformer's weights are small, so that no sum leaves int16.  With
// 'materialCore' eight of the hidden values count each side's material
// (pawn 100, knight and bishop 300, rook 500, queen 900), the other output
// weights are kept small and every hidden value counts as much for the
// side to move as against the other side: the network then plays like a
// material count with some noise, and a symmetric position scores 0.
Network MakeRandomNetwork(std::uint64_t seed, bool materialCore);

}  // namespace tarvolen::nnue
