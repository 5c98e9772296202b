// The main screen around each episode: the reset when a patient is presented and the feedback
// when an episode ends.
#pragma once

#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modDisease.h"
#include "scenario/modPatient.h"

namespace orvex {

class modAppDisplay {
public:
    modAppDisplay(Run& run, Screens& screens, modDisease& disease, const modPatient& patient)
        : run_(run), screens_(screens), disease_(disease), patient_(patient) {}

    // Belief penalty of the most recently scored episode, stored with the trial.
    double lastPenalty = 0;

    // Hides whatever would give the answer away and readies the controls for a new patient.
    void preparePatientScreen();
    // Fills and shows the feedback and score frames of the episode just ended.
    void showTrialFeedback();

private:
    Run& run_;
    Screens& screens_;
    modDisease& disease_;
    const modPatient& patient_;
};

}  // namespace orvex
