// The diagnosis as the rest of the run sees it: opening the screen, committing what it holds as
// the current diagnosis (mirrored on the main screen and recorded as a numbered hypothesis
// state), Cancel, and the judgment that ends an episode when there are no treatments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "diagnosis/frmDiagnosis.h"
#include "recording/modAppRecord.h"
#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modDisease.h"
#include "scenario/modPatient.h"

namespace orvex {

class modDiagnosis {
public:
    modDiagnosis(Run& run, Screens& screens, DiagnosisScreen& screen, const modDisease& disease,
                 modPatient& patient, modAppRecord& record, EpisodeEnding& ending)
        : run_(run), screens_(screens), screen_(screen), disease_(disease), patient_(patient),
          record_(record), ending_(ending) {}

    // The last commit's guess, kept across patients until the next commit: the first row holding
    // the highest belief, its disease and that belief.
    std::int16_t guessRow = 0;
    std::int16_t guessDisease = 0;
    std::int16_t guessBelief = 0;
    std::string diagnosisSummary;

    // A fresh screen for the current patient, set up and with its bottom buttons wired here.
    std::unique_ptr<frmDiagnosis> createScreen();

    // Opens the screen modally (Make Diagnosis, Change Diagnosis, a forced diagnosis).
    void makeDiagnosis();
    // After a test result that calls for a diagnosis: there is no cancelling it.
    void forceDiagnosis();
    // Mode 1 returns to the tests, mode 2 goes on to the treatments (or finishes).
    void commitDiagnosis(int mode);
    void cmdCancel_Click();

    void recordHypothesisState();
    void recordHypotheses(const std::string& eventKey);
    // State _00 of an episode that judges every disease: the meters as an episode starts them
    // (the base rates, or 0).
    void recordInitialHypothesisState();

private:
    bool episodeEnded();
    void setTimers(bool enabled);

    Run& run_;
    Screens& screens_;
    DiagnosisScreen& screen_;
    const modDisease& disease_;
    modPatient& patient_;
    modAppRecord& record_;
    EpisodeEnding& ending_;
};

}  // namespace orvex
