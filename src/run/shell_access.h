// What the modules need from the shell, kept narrow so that a module's constructor shows which of
// it each one uses. The shell's App implements both.
#pragma once

namespace orvex {

class frmOrvex;
class frmOptions;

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

// The diagnosis screen as the tests need it: a result can call for a diagnosis. The shell loads
// the screen on first use.
class DiagnosisScreen {
public:
    // Every test has been ordered: the screen's "Return to Tests" has nothing left to return to.
    virtual void hideReturnToTests() = 0;
    // A diagnosis forced after a test: the screen's "Cancel, discard changes" is hidden and the
    // screen is opened for a diagnosis unless it is already shown.
    virtual void openDiagnosisScreen() = 0;
    // The feedback's "View Normalized Beliefs": the screen shown beside the main window, not
    // modal, unless it is shown already.
    virtual void viewDiagnosisScreen() = 0;

protected:
    ~DiagnosisScreen() = default;
};

}  // namespace orvex
