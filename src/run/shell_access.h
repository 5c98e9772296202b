// What the modules need from the shell, kept narrow so that a module's constructor shows which of
// it each one uses. The shell's App implements them all.
#pragma once

namespace orvex {

class frmOrvex;
class frmOptions;
class frmDiagnosis;

// The screens whose controls the modules read and write, each loaded on first use.
class Screens {
public:
    virtual frmOrvex& main() = 0;
    virtual frmOptions& options() = 0;

protected:
    ~Screens() = default;
};

// Ending an episode is the patient cycle's: the module that detects the end sets the patient's
// outcome and hands over.
class EpisodeEnding {
public:
    virtual void endPatient() = 0;

protected:
    ~EpisodeEnding() = default;
};

// The diagnosis screen of the current patient. The shell loads it on first use in an episode and
// discards it when the next patient is presented.
class DiagnosisScreen {
public:
    // The screen, created and set up for this patient the first time anything reads or changes it.
    virtual frmDiagnosis& diagnosisScreen() = 0;

    // Every test has been ordered: the screen's "Return to Tests" has nothing left to return to.
    virtual void hideReturnToTests() = 0;
    // A diagnosis forced after a test: the screen's "Cancel, discard changes" is hidden and the
    // screen is opened for a diagnosis unless it is already shown.
    virtual void openDiagnosisScreen() = 0;

protected:
    ~DiagnosisScreen() = default;
};

}  // namespace orvex
