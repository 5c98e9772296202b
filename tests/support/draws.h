// Seeds for the generator that make a test's random draws come out as the test needs.
#pragma once

#include <cstdint>

#include "core/random.h"

namespace orvex::testing {

// Seeds the generator so that its next `draws` draws of one of `count` patients (the integer
// part of r x count) all miss `index`.
inline void seedForMisses(Random& random, int count, int index, int draws = 50) {
    for (std::uint64_t seed = 1;; ++seed) {
        Random probe(seed);
        bool missed = true;
        for (int i = 0; i < draws && missed; ++i)
            missed = static_cast<int>(probe.uniform() * count) != index;
        if (missed) {
            random.seed(seed);
            return;
        }
    }
}

}  // namespace orvex::testing
