// The main screen around each episode: the reset when a patient is presented and the feedback
// when an episode ends.
#pragma once

namespace orvex {

class App;

class modAppDisplay {
public:
    explicit modAppDisplay(App& app) : app_(app) {}

    // Belief penalty of the most recently scored episode, stored with the trial.
    double lastPenalty = 0;

    // Hides whatever would give the answer away and readies the controls for a new patient.
    void preparePatientScreen();
    // Fills and shows the feedback and score frames of the episode just ended.
    void showTrialFeedback();

private:
    App& app_;
};

}  // namespace orvex
