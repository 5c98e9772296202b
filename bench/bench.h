// Benchmarks: each registers a function that measures one thing and prints its result lines
// ("name value"), as ratios against a baseline measured in the same run where there is one.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvex::bench {

struct Benchmark {
    std::string name;
    std::function<void()> run;
};

std::vector<Benchmark>& registry();

struct Register {
    Register(std::string name, std::function<void()> run) {
        registry().push_back({std::move(name), std::move(run)});
    }
};

// Median of a set of durations, in milliseconds.
inline double medianMs(std::vector<std::chrono::nanoseconds> samples) {
    std::sort(samples.begin(), samples.end());
    auto middle = samples[samples.size() / 2];
    return std::chrono::duration<double, std::milli>(middle).count();
}

}  // namespace orvex::bench
