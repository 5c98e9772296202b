// The posterior probability of every disease for every symptom pattern of the scenario.
#pragma once

#include "diagnosis/posterior.h"

#include "scenario/modDisease.h"

namespace orvex {

class modLikely {
public:
    explicit modLikely(const modDisease& disease) : disease_(disease) {}

    PosteriorTable posteriorTable;  // indexed by symptom pattern
    double tableSize = 0;

    // Rebuilds the table from the scenario as modDisease holds it.
    void computePosteriorTable();

private:
    const modDisease& disease_;
};

}  // namespace orvex
