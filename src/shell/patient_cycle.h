// The patient cycle: starts and ends every episode, and the moderator's keys that interrupt it
// to bring up the options screen.
#pragma once

#include <string>

namespace orvex {

class App;

class PatientCycle {
public:
    explicit PatientCycle(App& app) : app_(app) {}

    // The click of the Next Patient button; also the start of the first episode.
    void startNextPatient();
    // Ends the current episode once the caller has set the patient's status. Ending an episode
    // that has already ended does nothing.
    void endPatient();

    // Key presses of the moderator: "o" on the remove-note button during an episode and on the
    // Next Patient button between episodes.
    void cmdRemove_KeyPress(int& code);
    void cmdNextPatient_KeyPress(int& code);

private:
    // The trial's start row, then, when every disease is judged, its initial hypothesis state.
    void recordTrialStart();

    App& app_;
};

}  // namespace orvex
