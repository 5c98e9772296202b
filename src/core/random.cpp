#include "core/random.h"

namespace orvex {

namespace {
std::uint64_t drawnSeed() {
    std::random_device device;
    return static_cast<std::uint64_t>(device()) << 32 | device();
}
}  // namespace

Random::Random() : Random(drawnSeed()) {}

Random::Random(std::uint64_t seed) : seed_(seed), engine_(seed) {}

// The top 53 bits of one 64-bit draw, scaled: exactly uniform over [0, 1), never 1.
double Random::uniform() {
    ++draws_;
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

}  // namespace orvex
