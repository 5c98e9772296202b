// Start on the options screen: applies the options that act once per episode (the clock, the
// timer intervals, the score). The patient cycle also applies them this way without showing the
// screen.
#pragma once

#include "run/run.h"
#include "run/shell_access.h"
#include "simulation/modClock.h"

namespace orvex {

class OptionsStart {
public:
    OptionsStart(Run& run, Screens& screens, modClock& clock)
        : run_(run), screens_(screens), clock_(clock) {}

    void cmdStart_Click();

private:
    Run& run_;
    Screens& screens_;
    modClock& clock_;
};

}  // namespace orvex
