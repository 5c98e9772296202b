// The posterior probability of every disease for every symptom pattern of the scenario.
#pragma once

namespace orvex {

class App;

class modLikely {
public:
    explicit modLikely(App& app) : app_(app) {}

    void computePosteriorTable();

private:
    App& app_;
};

}  // namespace orvex
