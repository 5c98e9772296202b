// The simulated clock of an episode.
#pragma once

namespace orvex {

class App;

class modClock {
public:
    explicit modClock(App& app) : app_(app) {}

private:
    App& app_;
};

}  // namespace orvex
