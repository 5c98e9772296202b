// The main window's load step, which is the start-up of the experiment: splash, login, options,
// the scenario in its fixed order, the posterior table, the monitor and the first patient.
#pragma once

#include "model/model.h"
#include "run/run.h"
#include "shell/modAppLoad.h"
#include "shell/patient_cycle.h"
#include "shell/shell_screens.h"

namespace orvex {

class Startup {
public:
    Startup(Run& run, ShellScreens& screens, Model& model, modAppLoad& appLoad, PatientCycle& cycle)
        : run_(run), screens_(screens), model_(model), appLoad_(appLoad), cycle_(cycle) {}

    // The status text of the file's check when its damage is reported at the splash.
    static const char* const checkingStatus;

    void load();
    // Loads the chosen scenario's model in its fixed order.
    void loadScenario();

private:
    Run& run_;
    ShellScreens& screens_;
    Model& model_;
    modAppLoad& appLoad_;
    PatientCycle& cycle_;
};

}  // namespace orvex
