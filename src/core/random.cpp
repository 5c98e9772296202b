#include "core/random.h"

namespace orvex {

Random::Random() {
    std::random_device device;
    std::seed_seq seeds{device(), device(), device(), device()};
    engine_.seed(seeds);
}

Random::Random(std::uint64_t seed) : engine_(seed) {}

// The top 53 bits of one 64-bit draw, scaled: exactly uniform over [0, 1), never 1.
double Random::uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

}  // namespace orvex
