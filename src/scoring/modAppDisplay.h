// The main screen around each episode: the reset when a patient is presented and the feedback
// when an episode ends.
#pragma once

#include <vector>

#include "diagnosis/modDiagnosis.h"
#include "diagnosis/modLikely.h"
#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modDisease.h"
#include "scenario/modPatient.h"
#include "scoring/feedback_texts.h"
#include "scoring/scoring.h"
#include "simulation/modHealth.h"
#include "simulation/modTests.h"
#include "simulation/modTreatments.h"

namespace orvex {

class modAppDisplay {
public:
    // The feedback compares the committed diagnosis with the posterior table, and the
    // prescriptions with the patient's best treatment; it lists the tests by their names. A new
    // patient's screen resets the hypothesis and treatment panels through their modules.
    modAppDisplay(Run& run, Screens& screens, modDisease& disease, const modPatient& patient,
                  const modLikely& likely, const modHealth& health, const modTests& tests,
                  modTreatments& treatments, modDiagnosis& hypotheses, DiagnosisScreen& diagnosis)
        : run_(run), screens_(screens), disease_(disease), patient_(patient), likely_(likely),
          health_(health), tests_(tests), treatments_(treatments), hypotheses_(hypotheses),
          diagnosis_(diagnosis) {}

    // Values of the episode last scored, shown by the panel.
    EpisodeBeliefs beliefs;
    EpisodeScore score;
    // The comparison texts of the episode last ended, as the panel shows them and the trial
    // record stores them.
    FeedbackTexts feedback;

    // Hides whatever would give the answer away and readies the controls for a new patient.
    void preparePatientScreen();
    // Fills and shows the feedback and score frames of the episode just ended, scoring it.
    void showTrialFeedback();
    // Make Diagnosis, the notes' buttons and the monitor's timer take input (or tick) only while
    // an episode runs; the tests, hypotheses and treatments have their own modules' rules.
    void takeEpisodeInput(bool running);
    // The one place the run's score reaches the status panel.
    void showScore();
    // "View Normalized Beliefs": the diagnosis screen beside the feedback.
    void cmdViewNorm_Click();

    // What the episode is scored on: the committed hypotheses, or in the all-diseases mode
    // without a commit every disease at the meter the episode's start gave it.
    std::vector<Hypothesis> judgedHypotheses();

private:
    // The rows normalized on the diagnosis screen itself, as the score then reads them.
    std::vector<Hypothesis> normalizeOnScreen(const std::vector<Hypothesis>& rows);
    void showTreatments();
    // The panel's comparison labels, written from `feedback` and from nothing else.
    void showFeedbackTexts();

    Run& run_;
    Screens& screens_;
    modDisease& disease_;
    const modPatient& patient_;
    const modLikely& likely_;
    const modHealth& health_;
    const modTests& tests_;
    modTreatments& treatments_;
    modDiagnosis& hypotheses_;
    DiagnosisScreen& diagnosis_;
};

}  // namespace orvex
