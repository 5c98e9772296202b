// The screens as the shell's parts reach them: the model's two and the current patient's
// diagnosis screen, and the shell's own, each loaded on first use and unloaded by name. App
// implements it.
#pragma once

#include <string>

#include "run/shell_access.h"

namespace orvex {

class frmLogin;
class frmNewSubject;
class frmSplash;

class ShellScreens : public Screens, public DiagnosisScreen {
public:
    virtual frmLogin& login() = 0;
    virtual frmNewSubject& newSubject() = 0;
    virtual frmSplash& splash() = 0;
    // Whether the screen of that name is loaded (a screen unloads itself, e.g. on Cancel).
    virtual bool isLoaded(const std::string& formName) const = 0;
    virtual void unloadLogin() = 0;
    virtual void unloadNewSubject() = 0;
    virtual void unloadSplash() = 0;
    virtual bool diagnosisScreenLoaded() const = 0;
    // Discards the current patient's diagnosis screen; the next touch loads a fresh one.
    virtual void unloadDiagnosisScreen() = 0;

protected:
    ~ShellScreens() = default;
};

}  // namespace orvex
