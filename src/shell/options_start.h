// Start on the options screen: applies the options that act once per episode (the clock, the
// timer intervals, the score). The patient cycle also applies them this way without showing the
// screen.
#pragma once

namespace orvex {

class App;

class OptionsStart {
public:
    explicit OptionsStart(App& app) : app_(app) {}

    void cmdStart_Click();

private:
    App& app_;
};

}  // namespace orvex
