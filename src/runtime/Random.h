// The engine's pseudo-random generator: seeded once at start-up, used for the
// random variation of the evaluation, the thinking factor of each turn and the
// choice among book moves.  Injected so that tests can fix every draw.
#pragma once

#include <cstdint>

namespace tarvolen {

class Random {
public:
    virtual ~Random() = default;
    virtual void seed(std::uint32_t value) = 0;
    // A uniform integer in 0..range-1 (0 when range is 0).
    virtual std::uint32_t below(std::uint32_t range) = 0;
};

// A 32-bit linear congruential generator; the upper bits of the state scale
// the draw to its range, which keeps small ranges uniform enough for play.
class LinearRandom final : public Random {
public:
    explicit LinearRandom(std::uint32_t seedValue = 0) : state_(seedValue) {}
    void seed(std::uint32_t value) override { state_ = value; }
    std::uint32_t below(std::uint32_t range) override {
        state_ = state_ * 134775813u + 1u;
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * range) >> 32);
    }

private:
    std::uint32_t state_;
};

}  // namespace tarvolen
