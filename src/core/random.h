// The one pseudo-random generator of a run. Every random choice of the system draws from it, so
// draws are independent however close together in time they come; tests seed it to replay a run.
#pragma once

#include <cstdint>
#include <random>

namespace orvex {

class Random {
public:
    Random();  // seeded once from the system's entropy source
    explicit Random(std::uint64_t seed);
    void seed(std::uint64_t seed) { engine_.seed(seed); }
    double uniform();  // uniform in [0, 1)

private:
    std::mt19937_64 engine_;
};

}  // namespace orvex
