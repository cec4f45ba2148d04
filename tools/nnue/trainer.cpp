// A small trainer of the learned evaluation's network in plain C++, written
// to compare its speed with tools/nnue/train.py (PyTorch): the same network,
// target, loss, Adam, split of the games and batches, on one thread.  It
// exploits the sparse first layer by hand: a position's accumulators are the
// bias plus the rows of its (up to 32) features, and its gradient is added to
// those rows only.
//
//   tarvolen_nnue_trainer DATA.tvd [DATA2.tvd ...] [--limit N] [--epochs E]
//       [--batch-size B] [--lr L] [--lr-decay D] [--lambda X]
//       [--validation V] [--seed S]
//
// It prints per epoch the training and validation loss and the positions
// per second (wall clock and CPU time).  It exports nothing: train.py does.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "TrainingData.h"

namespace {

using namespace tarvolen::datagen;

// One input per colour, piece kind and square from one perspective's view: 2 × 6 × 64 = 768, laid
// out by Feature.
constexpr int Inputs = 768;
constexpr int Hidden = 256;
// Size of each fixed feature array; a legal position has at most 32 men, and Data::count says how
// many entries are filled.
constexpr int MaxMen = 32;
// Bound on the output weights: Network::Step clamps them to ±W2Limit after every update, while the
// first layer is held to ±127.
constexpr float W2Limit = 127.0f / 64.0f;

// A limit of 0 means no limit on positions. lambda is the share of the search score in the target,
// and the rest comes from the game result.
struct Options {
    std::vector<std::string> files;
    std::size_t limit = 0;
    int epochs = 8;
    std::size_t batchSize = 4096;
    double lr = 3e-3;
    double lrDecay = 0.75;
    double lambda = 0.75;
    double validation = 0.05;
    std::uint64_t seed = 1;
};

// The positions, each with both perspectives' feature lists (the side to
// move's first), as train.py builds them.
struct Data {
    // Parallel arrays indexed by position: the two feature lists, how many of their entries are
    // used, and the target in [0, 1]. trainRows and validRows hold indices into them, and each
    // position is in exactly one of the two.
    std::vector<std::array<std::uint16_t, MaxMen>> stm, other;
    std::vector<std::uint8_t> count;
    std::vector<float> target;
    std::vector<std::uint32_t> trainRows, validRows;
};

// The SplitMix64 mixing function, a fixed add followed by xor-shift-multiply rounds. The same key
// always gives the same output, and nearby keys give unrelated ones.
std::uint64_t SplitMix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Game g of file f is a validation game when splitmix64(seed * golden + f *
// 2^32 + g) / 2^64 < share, as train.py's split_mask says.
bool IsValidation(std::uint64_t seed, std::uint64_t file, std::uint64_t game, double share) {
    // Keeping the top 53 bits and dividing by 2^53 gives a double in [0, 1), so a share of 0.05
    // sends about one game in twenty to validation. The split is by whole game, so positions of
    // one game never land on both sides. It depends only on the seed, the file's index and the
    // game number.
    const std::uint64_t key = seed * 0x9E3779B97F4A7C15ull + (file << 32) + game;
    return static_cast<double>(SplitMix64(key) >> 11) / static_cast<double>(1ull << 53) < share;
}

// man / 6 is the colour and man % 6 the kind. A perspective's own men land in 0..383 and the
// opponent's in 384..767. For Black the square is xored with 56, which flips its three high bits
// (square 12 becomes 52), so both perspectives see their own men from the same side.
int Feature(int man, int square, int perspective) {
    const int colour = man / 6, kind = man % 6;
    if (perspective == White) return (colour == White ? 0 : 384) + 64 * kind + square;
    return (colour == Black ? 0 : 384) + 64 * kind + (square ^ 56);
}

// Returns false when a file cannot be opened or when no position was read at all. A read error
// midway through a file is only reported, and the records already loaded are kept.
bool Load(const Options& options, Data& data) {
    for (std::size_t f = 0; f < options.files.size(); ++f) {
        TrainingFileReader reader;
        if (!reader.Open(options.files[f])) {
            std::fprintf(stderr, "%s\n", reader.error().c_str());
            return false;
        }
        GameBlock block;
        while (reader.Next(block)) {
            const bool validation = IsValidation(options.seed, f, block.game, options.validation);
            for (const TrainingRecord& record : block.records) {
                // Checked for each record and again after each block; once the limit is reached,
                // nothing more is added from this file or from any later one.
                if (options.limit && data.target.size() >= options.limit) break;
                const TrainingPosition& p = record.position;
                std::array<std::uint16_t, MaxMen> white{}, black{};
                int n = 0;
                for (int s = 0; s < 64; ++s) {
                    if (p.squares[s] == NoMan) continue;
                    white[n] = static_cast<std::uint16_t>(Feature(p.squares[s], s, White));
                    black[n] = static_cast<std::uint16_t>(Feature(p.squares[s], s, Black));
                    ++n;
                }
                const bool whiteToMove = p.sideToMove == White;
                // The side to move's list goes first, so Forward's side 0 is always the mover's
                // accumulator, whichever colour moves.
                data.stm.push_back(whiteToMove ? white : black);
                data.other.push_back(whiteToMove ? black : white);
                data.count.push_back(static_cast<std::uint8_t>(n));
                const double resultStm = whiteToMove ? record.result : -record.result;   // the file has White's view
                // Maps the mover's result of -1, 0 or 1 to 0, 0.5 or 1.
                const double result = resultStm * 0.5 + 0.5;
                // Turns the centipawn score into a win chance on a scale of 400. Example: score
                // 400 for a mover who won, with lambda 0.75, gives 0.75 × 0.731 + 0.25 × 1 ≈
                // 0.798.
                const double fromScore = 1.0 / (1.0 + std::exp(-record.score / 400.0));
                data.target.push_back(static_cast<float>(options.lambda * fromScore + (1 - options.lambda) * result));
                (validation ? data.validRows : data.trainRows).push_back(static_cast<std::uint32_t>(data.target.size() - 1));
            }
            if (options.limit && data.target.size() >= options.limit) break;
        }
        if (!reader.error().empty())
            std::fprintf(stderr, "%s (the records before it are used)\n", reader.error().c_str());
    }
    return !data.target.empty();
}

// Adam's state of one parameter array.
struct AdamArray {
    // grad accumulates over one batch; m and v are Adam's running first and second moments. All
    // four have the same length.
    std::vector<float> value, grad, m, v;
    explicit AdamArray(std::size_t n) : value(n), grad(n), m(n), v(n) {}
    // Applies one bias-corrected Adam update per element, then clamps the value to ±limit. It
    // zeroes grad as it goes, so the next batch's Backward calls start from zero. correction1 and
    // correction2 must be nonzero, which a step count starting at 1 ensures. At t = 1, m/c1 is g
    // and v/c2 is g², so the first step is about lr in the direction of g's sign.
    void Step(float lr, float correction1, float correction2, float limit) {
        constexpr float beta1 = 0.9f, beta2 = 0.999f, eps = 1e-8f;
        const std::size_t n = value.size();
        for (std::size_t i = 0; i < n; ++i) {
            const float g = grad[i];
            m[i] = beta1 * m[i] + (1 - beta1) * g;
            v[i] = beta2 * v[i] + (1 - beta2) * g * g;
            const float step = lr * (m[i] / correction1) / (std::sqrt(v[i] / correction2) + eps);
            value[i] = std::clamp(value[i] - step, -limit, limit);
            grad[i] = 0.0f;
        }
    }
};

class Network {
public:
    // b2 starts at zero because the vectors are value-initialised. w1 starts small and normal, b1
    // at 0.2 and w2 uniform in ±0.2, so the same seed always gives the same starting weights.
    explicit Network(std::uint64_t seed) : w1_(Inputs * Hidden), b1_(Hidden), w2_(2 * Hidden), b2_(1) {
        std::mt19937_64 random(seed);
        std::normal_distribution<float> normal(0.0f, 0.02f);
        std::uniform_real_distribution<float> uniform(-0.2f, 0.2f);
        for (float& w : w1_.value) w = normal(random);
        for (float& b : b1_.value) b = 0.2f;
        for (float& w : w2_.value) w = uniform(random);
    }

    // The output (before the sigmoid) of one position; acc gets the two
    // accumulators (before the clamp) for the gradient.
    float Forward(const std::uint16_t* stm, const std::uint16_t* other, int count, float* acc) const {
        // acc must hold 2 × Hidden floats: the mover's accumulator first, then the other side's.
        const float* w1 = w1_.value.data();
        const std::uint16_t* lists[2] = {stm, other};
        float out = b2_.value[0];
        for (int side = 0; side < 2; ++side) {
            float* a = acc + side * Hidden;
            std::copy(b1_.value.begin(), b1_.value.end(), a);
            for (int k = 0; k < count; ++k) {
                // Only the rows of the features present are added (up to 32 of the 768), instead
                // of a full matrix product.
                const float* row = w1 + static_cast<std::size_t>(lists[side][k]) * Hidden;
                for (int i = 0; i < Hidden; ++i) a[i] += row[i];
            }
            const float* w2 = w2_.value.data() + side * Hidden;
            float sum = 0.0f;
            // Each accumulator is clamped to [0, 1] before the output weights. The first Hidden
            // weights of w2 belong to the mover and the second Hidden to the other side.
            for (int i = 0; i < Hidden; ++i) sum += std::clamp(a[i], 0.0f, 1.0f) * w2[i];
            out += sum;
        }
        return out;
    }

    // Adds the gradient of the loss term with d(loss)/d(output) = g.
    void Backward(const std::uint16_t* stm, const std::uint16_t* other, int count, const float* acc, float g) {
        // Expects acc to come from Forward on the current weights; Train leaves the weights
        // unchanged between the two calls.
        const std::uint16_t* lists[2] = {stm, other};
        float* gw1 = w1_.grad.data();
        float delta[Hidden];
        // The output bias enters the output once, so its gradient is g itself.
        b2_.grad[0] += g;
        for (int side = 0; side < 2; ++side) {
            const float* a = acc + side * Hidden;
            const float* w2 = w2_.value.data() + side * Hidden;
            float* gw2 = w2_.grad.data() + side * Hidden;
            for (int i = 0; i < Hidden; ++i) {
                const bool inside = a[i] >= 0.0f && a[i] <= 1.0f;   // the clamp passes its gradient
                gw2[i] += g * std::clamp(a[i], 0.0f, 1.0f);
                delta[i] = inside ? g * w2[i] : 0.0f;
                // b1 feeds both accumulators, so it collects the delta of both sides.
                b1_.grad[i] += delta[i];
            }
            // As in Forward, only the rows of the position's features receive gradient. The other
            // rows of w1's grad stay zero, though Step still walks all of them.
            for (int k = 0; k < count; ++k) {
                float* row = gw1 + static_cast<std::size_t>(lists[side][k]) * Hidden;
                for (int i = 0; i < Hidden; ++i) row[i] += delta[i];
            }
        }
    }

    // t counts the steps so far, including this one. c1 and c2 are 1 − beta^t, the bias
    // corrections passed to each array. b2's limit of 1e30 leaves it effectively unbounded.
    void Step(float lr, int t) {
        const float c1 = 1.0f - std::pow(0.9f, static_cast<float>(t));
        const float c2 = 1.0f - std::pow(0.999f, static_cast<float>(t));
        w1_.Step(lr, c1, c2, 127.0f);
        b1_.Step(lr, c1, c2, 127.0f);
        w2_.Step(lr, c1, c2, W2Limit);
        b2_.Step(lr, c1, c2, 1e30f);
    }

private:
    AdamArray w1_, b1_, w2_, b2_;
};

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// Mean squared error between sigmoid(output) and the target on the current weights, without
// touching any gradient; empty rows give 0.
double MeanLoss(const Network& net, const Data& data, const std::vector<std::uint32_t>& rows) {
    double total = 0.0;
    float acc[2 * Hidden];
    for (std::uint32_t r : rows) {
        const float p = Sigmoid(net.Forward(data.stm[r].data(), data.other[r].data(), data.count[r], acc));
        total += (p - data.target[r]) * (p - data.target[r]);
    }
    return rows.empty() ? 0.0 : total / static_cast<double>(rows.size());
}

// CPU time of the whole process from POSIX clock_gettime. With one thread, it differs from wall
// time by waiting and other load.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

int Train(const Options& options) {
    Data data;
    if (!Load(options, data)) {
        std::fprintf(stderr, "tarvolen_nnue_trainer: no positions\n");
        return 1;
    }
    std::printf("data: %zu positions (%zu training, %zu validation)\n", data.target.size(), data.trainRows.size(),
                data.validRows.size());
    Network net(options.seed);
    std::vector<std::uint32_t> order = data.trainRows;
    // Scratch for the whole batch: each position's accumulators are kept from its forward pass
    // until its backward pass.
    std::vector<float> acc(options.batchSize * 2 * Hidden);
    std::vector<float> out(options.batchSize);
    int step = 0;
    for (int epoch = 0; epoch < options.epochs; ++epoch) {
        // The learning rate decays once per epoch: with the defaults, epoch index 2 runs at 3e-3 ×
        // 0.75² ≈ 0.00169.
        const float lr = static_cast<float>(options.lr * std::pow(options.lrDecay, epoch));
        // The shuffle's seed comes only from options.seed and the epoch, so the same options give
        // the same batch order on the same library.
        std::mt19937_64 random(options.seed * 1000003ull + static_cast<std::uint64_t>(epoch));
        std::shuffle(order.begin(), order.end(), random);
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        double total = 0.0;
        for (std::size_t begin = 0; begin < order.size(); begin += options.batchSize) {
            // The last batch may be short: 10000 rows with batches of 4096 give 4096, 4096 and
            // 1808, and g divides by that n.
            const std::size_t n = std::min(options.batchSize, order.size() - begin);
            // The whole batch forward on the weights of the step before, then
            // the gradient of its mean loss, then one Adam step.
            for (std::size_t j = 0; j < n; ++j) {
                const std::uint32_t r = order[begin + j];
                out[j] = net.Forward(data.stm[r].data(), data.other[r].data(), data.count[r], &acc[j * 2 * Hidden]);
            }
            for (std::size_t j = 0; j < n; ++j) {
                const std::uint32_t r = order[begin + j];
                const float p = Sigmoid(out[j]);
                const float d = p - data.target[r];
                total += d * d;
                // The derivative of (p − t)² through the sigmoid is 2(p − t) · p(1 − p), divided
                // here by n for the batch mean.
                const float g = 2.0f * d * p * (1.0f - p) / static_cast<float>(n);
                net.Backward(data.stm[r].data(), data.other[r].data(), data.count[r], &acc[j * 2 * Hidden], g);
            }
            // The pre-increment makes the first Adam step t = 1.
            net.Step(lr, ++step);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double cpu = CpuSeconds() - cpuStart;
        const double valid = MeanLoss(net, data, data.validRows);
        // The training loss is averaged over the epoch while the weights change. The validation
        // loss uses the end-of-epoch weights, so the two are not measured on the same weights.
        std::printf("epoch %d/%d: lr %.6f, training loss %.6f, validation loss %.6f, %.0f positions/s (%.1f s; "
                    "%.0f a CPU second)\n",
                    epoch + 1, options.epochs, lr, total / static_cast<double>(order.size()), valid,
                    static_cast<double>(order.size()) / wall, wall, static_cast<double>(order.size()) / cpu);
        std::fflush(stdout);
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tarvolen_nnue_trainer DATA.tvd [...] [--limit N] [--epochs E] [--batch-size B] [--lr L]\n"
                 "       [--lr-decay D] [--lambda X] [--validation V] [--seed S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Any argument not starting with "--" is a data file, wherever it stands among the
        // options.
        if (arg.rfind("--", 0) != 0) {
            options.files.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        char* end = nullptr;
        // Every option value is parsed as a double and must be consumed whole, so "--batch-size
        // 1e3" gives 1000; the casts then truncate values for integer options.
        const double number = std::strtod(value, &end);
        if (*end != '\0') return Usage();
        if (arg == "--limit") options.limit = static_cast<std::size_t>(number);
        else if (arg == "--epochs") options.epochs = static_cast<int>(number);
        else if (arg == "--batch-size") options.batchSize = static_cast<std::size_t>(number);
        else if (arg == "--lr") options.lr = number;
        else if (arg == "--lr-decay") options.lrDecay = number;
        else if (arg == "--lambda") options.lambda = number;
        else if (arg == "--validation") options.validation = number;
        else if (arg == "--seed") options.seed = static_cast<std::uint64_t>(number);
        else return Usage();
    }
    // Needs at least one file, one epoch and a batch of one; other values are not range-checked
    // here.
    if (options.files.empty() || options.epochs < 1 || options.batchSize < 1) return Usage();
    return Train(options);
}
