// Start on the options screen: applies the options that act once per episode (the clock, the
// timer intervals, the score). The patient cycle also applies them this way without showing the
// screen.
#pragma once

#include "run/run.h"
#include "run/shell_access.h"
#include "scoring/modAppDisplay.h"
#include "simulation/modClock.h"

namespace orvex {

class OptionsStart {
public:
    // The display shows the score Start leaves.
    OptionsStart(Run& run, Screens& screens, modClock& clock, modAppDisplay& display)
        : run_(run), screens_(screens), clock_(clock), display_(display) {}

    void cmdStart_Click();

private:
    Run& run_;
    Screens& screens_;
    modClock& clock_;
    modAppDisplay& display_;
};

}  // namespace orvex
