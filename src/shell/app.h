// One run of the program: the state its parts share, its screens (loaded on first use), its
// modules and the shell's own parts. The one place that builds everything and wires the screens'
// events to the handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagnosis/modDiagnosis.h"
#include "diagnosis/modLikely.h"
#include "recording/modAppRecord.h"
#include "recording/timeline.h"
#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modDisease.h"
#include "scenario/modPatient.h"
#include "scoring/modAppDisplay.h"
#include "shell/modAppLoad.h"
#include "shell/options_start.h"
#include "shell/patient_cycle.h"
#include "shell/startup.h"
#include "simulation/modClock.h"
#include "simulation/modHealth.h"
#include "simulation/modSymptom.h"
#include "simulation/modTests.h"
#include "simulation/modTreatments.h"

namespace orvex {

class frmOrvex;
class frmLogin;
class frmNewSubject;
class frmOptions;
class frmSplash;

class App : public Run, public Screens, public EpisodeEnding, public DiagnosisScreen {
public:
    App(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder);
    ~App();

    // Screens, each loaded (created and set up) the first time it is touched.
    frmOrvex& main() override;
    frmOptions& options() override;
    frmLogin& login();
    frmNewSubject& newSubject();
    frmSplash& splash();
    bool isLoaded(const std::string& formName) const;
    void unloadLogin();
    void unloadNewSubject();
    void unloadSplash();
    // The diagnosis screen of the current patient; discarded when the next one is presented.
    frmDiagnosis& diagnosisScreen() override;
    bool diagnosisScreenLoaded() const { return diagnosis_ != nullptr; }
    void unloadDiagnosisScreen();

    void endPatient() override { cycle.endPatient(); }

    void hideReturnToTests() override;
    void openDiagnosisScreen() override { diagnosis.forceDiagnosis(); }
    void viewDiagnosisScreen() override;

    // The desktop front end builds a view for each screen as it is loaded and drops it when the
    // screen is unloaded.
    std::function<void(ui::Form&)> onFormLoaded;
    std::function<void(ui::Form&)> onFormUnloading;

    // Modules, each built on the ones it names.
    modDisease disease;
    modPatient patient;
    modLikely likely;
    modClock clock;
    modHealth health;
    modAppRecord record;
    Timeline timeline;
    modSymptom symptom;
    modTests tests;
    modTreatments treatments;
    modDiagnosis diagnosis;
    modAppDisplay display;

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
    // The clock timer's tick: the clock, then the monitor's hourly step, then the tests.
    void tmrClock_Timer();

    std::unique_ptr<frmOrvex> main_;
    std::unique_ptr<frmLogin> login_;
    std::unique_ptr<frmNewSubject> newSubject_;
    std::unique_ptr<frmOptions> options_;
    std::unique_ptr<frmSplash> splash_;
    std::unique_ptr<frmDiagnosis> diagnosis_;
    std::vector<std::unique_ptr<ui::Form>> unloaded_;
};

}  // namespace orvex
