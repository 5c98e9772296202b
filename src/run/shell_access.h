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

}  // namespace orvex
