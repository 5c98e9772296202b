// The patient's health, its drift and the health monitor.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/controls.h"

namespace orvex {

class App;

class modHealth {
public:
    explicit modHealth(App& app) : app_(app) {}

    std::int16_t healthTenths = 0;   // health x 10, 0..1000
    std::int16_t healthTrend = -5;   // lowest change of one health step, in tenths
    bool healPending = false;        // a helpful treatment waits to raise the trend

    // The trace: a pool of line segments created once, one per plot step.
    std::vector<std::unique_ptr<ui::Line>> healthSegments;
    std::int16_t segmentCount = 0;
    std::int16_t segmentIndex = 0;   // segment that the next plot step ends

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
    App& app_;
};

}  // namespace orvex
