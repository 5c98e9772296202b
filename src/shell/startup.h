// The main window's load step, which is the start-up of the experiment: splash, login, options,
// the scenario in its fixed order, the posterior table, the monitor and the first patient.
#pragma once

namespace orvex {

class App;

class Startup {
public:
    explicit Startup(App& app) : app_(app) {}

    // The status text of the file's check when its damage is reported at the splash.
    static const char* const checkingStatus;

    void load();
    // Loads the chosen scenario's model in its fixed order.
    void loadScenario();

private:
    App& app_;
};

}  // namespace orvex
