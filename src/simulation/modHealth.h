// The patient's health, its drift and the health monitor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modPatient.h"
#include "simulation/modClock.h"
#include "ui/controls.h"

namespace orvex {

class modHealth {
public:
    // Health ends an episode by death or recovery through the patient cycle; the trace follows
    // the clock.
    modHealth(Run& run, Screens& screens, const modClock& clock, modPatient& patient,
              EpisodeEnding& ending)
        : run_(run), screens_(screens), clock_(clock), patient_(patient), ending_(ending) {}

    std::int16_t healthTenths = 0;  // health x 10, 0..1000
    std::int16_t healthTrend = -5;  // lowest change of one health step, in tenths
    bool healPending = false;       // a helpful treatment waits to raise the trend

    // The trace: a pool of line segments created once, one per plot step.
    std::vector<std::unique_ptr<ui::Line>> healthSegments;
    std::int16_t segmentCount = 0;
    std::int16_t segmentIndex = 0;  // segment that the next plot step ends

    // Before login the monitor's frame is covered; after login the main panels appear.
    void hideMonitor();
    void showMainPanels();
    void buildHealthMonitor();
    void setupPatientHealth();
    void healthStep();
    void plotHealth();
    void hourlyMonitorStep();
    void harmPatient();

    // The health timer's tick: one step, then the health text.
    void tmrHealth_Timer();
    void showHealthText();

private:
    Run& run_;
    Screens& screens_;
    const modClock& clock_;
    modPatient& patient_;
    EpisodeEnding& ending_;
};

}  // namespace orvex
