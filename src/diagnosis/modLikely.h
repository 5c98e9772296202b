// The posterior probability of every disease for every symptom pattern of the scenario.
#pragma once

#include <cstdint>
#include <vector>

#include "scenario/modDisease.h"

namespace orvex {

struct PosteriorEntry {
    std::vector<double> likelihood;  // probability of the pattern given disease d
    std::vector<double> otherJoint;  // joint probability of the pattern and a disease other than d
    std::vector<double> posterior;   // probability of disease d given the pattern
};

class modLikely {
public:
    explicit modLikely(const modDisease& disease) : disease_(disease) {}

    std::vector<PosteriorEntry> posteriorTable;  // indexed by symptom pattern
    double tableSize = 0;

    static std::vector<bool> patternToSymptoms(std::int64_t k, int n);
    void computePosteriorTable();

private:
    const modDisease& disease_;
};

}  // namespace orvex
