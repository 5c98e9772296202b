// The one pseudo-random generator of a run. Every random choice of the system draws from it, so
// draws are independent however close together in time they come. It is seeded from one 64-bit
// value, which every trial records, so that a run's draws can be replayed from its record.
#pragma once

#include <cstdint>
#include <random>

namespace orvex {

class Random {
public:
    Random();  // seeded from one value drawn from the system's entropy source
    explicit Random(std::uint64_t seed);
    void seed(std::uint64_t seed) {
        seed_ = seed;
        draws_ = 0;
        engine_.seed(seed);
    }
    // The value the generator was last seeded with.
    std::uint64_t seedValue() const { return seed_; }
    // The draws made since it was last seeded: with the seed, where the run's draws stand.
    std::uint64_t drawCount() const { return draws_; }
    double uniform();  // uniform in [0, 1)

private:
    std::uint64_t seed_ = 0;
    std::uint64_t draws_ = 0;
    std::mt19937_64 engine_;
};

}  // namespace orvex
