// The diagnosis as the rest of the run sees it: opening the screen, committing what it holds as
// the current diagnosis (mirrored on the main screen and recorded as a numbered hypothesis
// state), Cancel, and the judgment that ends an episode when there are no treatments.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diagnosis/frmDiagnosis.h"
#include "recording/modAppRecord.h"
#include "run/limits.h"
#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modDisease.h"
#include "scenario/modPatient.h"
#include "scoring/scoring.h"
#include "simulation/modTreatments.h"

namespace orvex {

// One row of the main screen's hypothesis panel: the disease, the meter and its text, and
// whether the row stands on the panel.
struct PanelHypothesis {
    std::string disease;
    int belief = 0;
    std::string beliefText = "0%";
    bool shown = false;
};

// What the hypothesis panel shows, as the window first stands (only the first row's frame
// shown). The panel's meters take no input: the participant's beliefs come from the diagnosis
// screen at a commit, and the panel mirrors them.
struct HypothesisPanelState {
    std::array<PanelHypothesis, maxDiseases> rows = {PanelHypothesis{"", 0, "0%", true}};
    std::string current = "No Hypothesis Made";
    bool changeOffered = true;
};

class modDiagnosis {
public:
    // A commit in the treatments mode opens the treatment panel.
    modDiagnosis(Run& run, Screens& screens, DiagnosisScreen& screen, const modDisease& disease,
                 modPatient& patient, modTreatments& treatments, modAppRecord& record,
                 EpisodeEnding& ending)
        : run_(run), screens_(screens), screen_(screen), disease_(disease), patient_(patient),
          treatments_(treatments), record_(record), ending_(ending) {}

    // The last commit's guess, kept across patients until the next commit: the first row holding
    // the highest belief, its disease and that belief.
    std::int16_t guessRow = 0;
    std::int16_t guessDisease = 0;
    std::int16_t guessBelief = 0;
    std::string diagnosisSummary;
    // The hypothesis panel, written to the window by showHypothesisPanel and by nothing else.
    HypothesisPanelState panel;

    // A new patient: no hypothesis made, the meters as the episode starts them (`meters`, one
    // per disease, behind hidden rows) and Change Diagnosis offered.
    void startHypotheses(const std::vector<int>& meters);
    // A commit of these rows (in order, each with the diagnosis screen's text of its belief)
    // summarized as `summary`: the rows shown, every further row hidden.
    void showCommit(const std::vector<PanelHypothesis>& rows, const std::string& summary);
    // The end of an episode: the panel stays as committed, Change Diagnosis no longer offered.
    void closeHypotheses();
    // The rows the panel shows, in order, as committed in this episode; none before a commit
    // (the panel then holds the reset of the episode's start).
    std::vector<Hypothesis> committedHypotheses() const;

    // A fresh screen for the current patient, set up and with its bottom buttons wired here.
    std::unique_ptr<frmDiagnosis> createScreen();

    // Opens the screen modally (Make Diagnosis, Change Diagnosis, a forced diagnosis).
    void makeDiagnosis();
    // After a test result that calls for a diagnosis: there is no cancelling it.
    void forceDiagnosis();
    // Mode 1 returns to the tests, mode 2 goes on to the treatments (or finishes).
    void commitDiagnosis(int mode);
    void cmdCancel_Click();

    // The records of a commit, of the rows as the commit read them from the diagnosis screen.
    void recordHypothesisState(const std::vector<PanelHypothesis>& committed);
    void recordHypotheses(const std::string& eventKey,
                          const std::vector<PanelHypothesis>& committed);
    // State _00 of an episode that judges every disease: the meters as an episode starts them
    // (the base rates, or 0).
    void recordInitialHypothesisState();

private:
    void showHypothesisPanel();
    bool episodeEnded();
    void setTimers(bool enabled);

    Run& run_;
    Screens& screens_;
    DiagnosisScreen& screen_;
    const modDisease& disease_;
    modPatient& patient_;
    modTreatments& treatments_;
    modAppRecord& record_;
    EpisodeEnding& ending_;
};

}  // namespace orvex
