// The posterior probability of every disease for every symptom pattern of the scenario.
#pragma once

#include "diagnosis/posterior.h"

namespace orvex {

class App;

class modLikely {
public:
    explicit modLikely(App& app) : app_(app) {}

    PosteriorTable posteriorTable;  // indexed by symptom pattern
    double tableSize = 0;

    // Rebuilds the table from the scenario as modDisease holds it.
    void computePosteriorTable();

private:
    App& app_;
};

}  // namespace orvex
