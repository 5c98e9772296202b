#include <cstdio>
#include <cstring>

#include "bench.h"

namespace orvex::bench {
std::vector<Benchmark>& registry() {
    static std::vector<Benchmark> benchmarks;
    return benchmarks;
}
}  // namespace orvex::bench

// Runs every benchmark, or those whose names are given on the command line.
int main(int argc, char** argv) {
    for (const auto& benchmark : orvex::bench::registry()) {
        bool chosen = argc < 2;
        for (int i = 1; i < argc; ++i) chosen = chosen || benchmark.name == argv[i];
        if (!chosen) continue;
        benchmark.run();
        std::fflush(stdout);
    }
    return 0;
}
