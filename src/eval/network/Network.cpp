#include "eval/network/Network.h"

#include "eval/network/Kernels.h"

namespace tarvolen::nnue {

bool KernelSupported(Kernel kernel) {
    switch (kernel) {
        case Kernel::Scalar: return true;
#ifdef TARVOLEN_NETWORK_X86
        case Kernel::Sse2: return true;
        case Kernel::Avx2: return __builtin_cpu_supports("avx2") != 0;
#else
        case Kernel::Sse2: return false;
        case Kernel::Avx2: return false;
#endif
    }
    return false;
}

Kernel BestKernel() {
    if (KernelSupported(Kernel::Avx2)) return Kernel::Avx2;
    if (KernelSupported(Kernel::Sse2)) return Kernel::Sse2;
    return Kernel::Scalar;
}

const char* KernelName(Kernel kernel) {
    switch (kernel) {
        case Kernel::Scalar: return "scalar";
        case Kernel::Sse2: return "SSE2";
        case Kernel::Avx2: return "AVX2";
    }
    return "?";
}

Network::Network() : weights_(std::make_unique<Weights>()), kernel_(BestKernel()) {}

Network::Network(const Network& other)
    : weights_(std::make_unique<Weights>(*other.weights_)), description_(other.description_), kernel_(other.kernel_) {}

Network& Network::operator=(const Network& other) {
    if (this != &other) {
        *weights_ = *other.weights_;
        description_ = other.description_;
        kernel_ = other.kernel_;
    }
    return *this;
}

bool Network::setKernel(Kernel kernel) {
    if (!KernelSupported(kernel)) return false;
    kernel_ = kernel;
    return true;
}

namespace {

// splitmix64: the same numbers on every machine.
std::uint64_t Next(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A whole number in low..high.
int Between(std::uint64_t& state, int low, int high) {
    return low + static_cast<int>(Next(state) % static_cast<std::uint64_t>(high - low + 1));
}

// The material core: hidden values 0..7 sum the perspective's own material
// at QA per 4000 centipawns (a full army is 3900), and the output weighs
// the two sides' sums against each other so that a pawn is about 100.
constexpr int CoreNeurons = 8;
constexpr int CoreOutputWeight = 80;  // 8 x 80 x (255 / 4000) x 400 / (QA x QB) = 1 per centipawn
constexpr int CoreKindWeight[6] = {6, 19, 19, 32, 57, 0};  // round(value x 255 / 4000)

}  // namespace

Network MakeRandomNetwork(std::uint64_t seed, bool materialCore) {
    Network network;
    Weights& w = network.weights();
    std::uint64_t state = seed;
    for (auto& x : w.input) x = static_cast<std::int16_t>(Between(state, -24, 24));
    for (auto& x : w.inputBias) x = static_cast<std::int16_t>(Between(state, 32, 223));
    const int outputRange = materialCore ? 1 : 127;
    for (auto& x : w.output) x = static_cast<std::int16_t>(Between(state, -outputRange, outputRange));
    w.outputBias = Between(state, -QA * QB / 8, QA * QB / 8);
    if (materialCore) {
        // Each hidden value weighs the same for the side to move as against
        // the other side, and there is no output bias: a position with the
        // colours exchanged scores the opposite, so a symmetric one scores 0.
        for (int j = 0; j < Hidden; ++j) w.output[Hidden + j] = static_cast<std::int16_t>(-w.output[j]);
        w.outputBias = 0;
        for (int j = 0; j < CoreNeurons; ++j) {
            for (int input = 0; input < Inputs; ++input) {
                const int own = input < 384;
                const int kind = (input % 384) / 64;
                w.input[static_cast<std::size_t>(input) * Hidden + j] =
                    static_cast<std::int16_t>(own ? CoreKindWeight[kind] : 0);
            }
            w.inputBias[j] = 0;
            w.output[j] = CoreOutputWeight;
            w.output[Hidden + j] = -CoreOutputWeight;
        }
    }
    network.setDescription(std::string("Random weights from seed ") + std::to_string(seed) +
                           (materialCore ? " with a material core (pawn about 100)" : "") +
                           "; not trained.  Made by tarvolen_nettool.");
    return network;
}

}  // namespace tarvolen::nnue
