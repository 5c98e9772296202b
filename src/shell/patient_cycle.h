// The patient cycle: starts and ends every episode, and the moderator's keys that interrupt it
// to bring up the options screen.
#pragma once

#include "model/model.h"
#include "run/run.h"
#include "shell/options_start.h"
#include "shell/shell_screens.h"

namespace orvex {

class PatientCycle {
public:
    PatientCycle(Run& run, ShellScreens& screens, Model& model, OptionsStart& optionsStart)
        : run_(run), screens_(screens), model_(model), optionsStart_(optionsStart) {}

    // The click of the Next Patient button; also the start of the first episode.
    void startNextPatient();
    // Ends the current episode once the caller has set the patient's status. Ending an episode
    // that has already ended does nothing.
    void endPatient();

    // Key presses of the moderator: "o" on the remove-note button during an episode and on the
    // Next Patient button between episodes.
    void cmdRemove_KeyPress(int& code);
    void cmdNextPatient_KeyPress(int& code);

    // Show the options screen once before the next patient (after login, after the moderator's
    // key), then no more unless its repeat box says so.
    bool optionsOneShot = false;

private:
    // The trial's start row, then, when every disease is judged, its initial hypothesis state.
    void recordTrialStart();

    Run& run_;
    ShellScreens& screens_;
    Model& model_;
    OptionsStart& optionsStart_;
};

}  // namespace orvex
