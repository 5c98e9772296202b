// The cost of building the posterior table at its largest: 15 symptom rows and 4 diseases, so
// 32 768 patterns.
#include <cstdio>

#include "bench.h"
#include "diagnosis/posterior.h"
#include "scenario/scenario_tables.h"

namespace {

using namespace orvex;

orvex::bench::Register posterior("posterior", [] {
    // The four base rates add up to 100.
    BaseRateRow base{"bench", 4, {40, 30, 20, 10}};
    std::vector<SymptomRow> rows;
    for (int s = 0; s < 15; ++s) {
        // Spreads the values over 0 to 100 without a random generator, so each run measures the
        // same input: s = 3, d = 2 gives (51 + 58) % 101 = 8.
        auto p = [s](int d) { return static_cast<std::int16_t>((s * 17 + d * 29) % 101); };
        rows.push_back({false, 4, {p(0), p(1), p(2), p(3)}});
    }

    std::vector<std::chrono::nanoseconds> samples;
    // Declared outside the loop because the size figures below are read from the last table built.
    PosteriorTable table;
    for (int run = 0; run < 31; ++run) {
        auto start = std::chrono::steady_clock::now();
        // The clock covers the assignment to table as well as the computation.
        table = computePosteriorTable(base, rows, 4);
        samples.push_back(std::chrono::steady_clock::now() - start);
    }
    double median = orvex::bench::medianMs(samples);
    std::printf("posterior-ms %.3f\n", median);
    std::printf("posterior-bytes-per-pattern %.1f\n",
                static_cast<double>(table.allocatedBytes()) / static_cast<double>(table.size()));
});

}  // namespace
