// One run of the program: the state its parts share, its screens (loaded on first use), the
// model and the shell's own parts. The one place that builds the shell and wires the screens'
// events that reach beyond the model.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/model.h"
#include "run/run.h"
#include "shell/modAppLoad.h"
#include "shell/options_start.h"
#include "shell/patient_cycle.h"
#include "shell/shell_screens.h"
#include "shell/startup.h"

namespace orvex {

class frmOrvex;
class frmLogin;
class frmNewSubject;
class frmOptions;
class frmSplash;

class App : public ShellScreens, public EpisodeEnding {
public:
    App(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder);
    ~App();

    // Screens, each loaded (created and set up) the first time it is touched.
    frmOrvex& main() override;
    frmOptions& options() override;
    frmLogin& login() override;
    frmNewSubject& newSubject() override;
    frmSplash& splash() override;
    bool isLoaded(const std::string& formName) const override;
    void unloadLogin() override;
    void unloadNewSubject() override;
    void unloadSplash() override;
    // The diagnosis screen of the current patient; discarded when the next one is presented.
    frmDiagnosis& diagnosisScreen() override;
    bool diagnosisScreenLoaded() const override { return diagnosis_ != nullptr; }
    void unloadDiagnosisScreen() override;

    void endPatient() override { cycle.endPatient(); }

    void hideReturnToTests() override;
    void openDiagnosisScreen() override { model.diagnosis.forceDiagnosis(); }
    void viewDiagnosisScreen() override;

    // The desktop front end builds a view for each screen as it is loaded and drops it when the
    // screen is unloaded.
    std::function<void(ui::Form&)> onFormLoaded;
    std::function<void(ui::Form&)> onFormUnloading;

private:
    // Declared before the model, so that they outlive it.
    std::unique_ptr<frmOrvex> main_;
    std::unique_ptr<frmLogin> login_;
    std::unique_ptr<frmNewSubject> newSubject_;
    std::unique_ptr<frmOptions> options_;
    std::unique_ptr<frmSplash> splash_;
    std::unique_ptr<frmDiagnosis> diagnosis_;
    std::vector<std::unique_ptr<ui::Form>> unloaded_;

public:
    Run run;
    Model model;

    // The shell's own parts.
    modAppLoad appLoad;
    OptionsStart optionsStart;
    PatientCycle cycle;
    Startup startup;

private:
    template <class F>
    F& load(std::unique_ptr<F>& slot, const std::function<std::unique_ptr<F>()>& create);
    template <class F>
    void unload(std::unique_ptr<F>& slot);

    void wireMainWindow(frmOrvex& main);
};

}  // namespace orvex
