// The patient's health, its drift and the health monitor.
#pragma once

namespace orvex {

class App;

class modHealth {
public:
    explicit modHealth(App& app) : app_(app) {}

    // Before login the monitor's frame is covered; after login the main panels appear.
    void hideMonitor();
    void showMainPanels();
    void buildHealthMonitor();

private:
    App& app_;
};

}  // namespace orvex
