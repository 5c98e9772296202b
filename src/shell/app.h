// One run of the program: the host, the database and the random generator it works with, the
// state the system shares between its parts, its screens (loaded on first use) and its modules.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "database/app_folder.h"
#include "database/database.h"
#include "database/modAppLoad.h"
#include "diagnosis/modLikely.h"
#include "recording/modAppRecord.h"
#include "scenario/modDisease.h"
#include "scenario/modPatient.h"
#include "scoring/modAppDisplay.h"
#include "shell/episode.h"
#include "shell/patient_cycle.h"
#include "simulation/modClock.h"
#include "simulation/modHealth.h"
#include "ui/host.h"

namespace orvex {

class frmOrvex;
class frmLogin;
class frmNewSubject;
class frmOptions;
class frmSplash;

class App {
public:
    App(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    ui::Host& host;
    db::Database& database;
    Random& random;
    const db::AppFolder folder;

    // Shared state.
    std::string currentSubject;       // login name without leading and trailing blanks
    std::string currentSetting;       // scenario chosen at login
    std::int16_t settingIndex = -1;   // its position in the sorted scenario list
    std::int16_t trialNumber = 0;     // number of the current episode of this participant
    std::int32_t currentScore = 0;    // the running score
    EpisodeState episode;             // per-episode counters and flags

    // Screens, each loaded (created and set up) the first time it is touched.
    frmOrvex& main();
    frmLogin& login();
    frmNewSubject& newSubject();
    frmOptions& options();
    frmSplash& splash();
    bool isLoaded(const std::string& formName) const;
    void unloadLogin();
    void unloadNewSubject();
    void unloadSplash();

    // The desktop front end builds a view for each screen as it is loaded and drops it when the
    // screen is unloaded.
    std::function<void(ui::Form&)> onFormLoaded;
    std::function<void(ui::Form&)> onFormUnloading;

    // Modules.
    modAppLoad appLoad;
    modDisease disease;
    modPatient patient;
    modLikely likely;
    modClock clock;
    modHealth health;
    modAppRecord record;
    modAppDisplay display;
    PatientCycle cycle;

private:
    template <class F>
    F& load(std::unique_ptr<F>& slot);
    template <class F>
    void unload(std::unique_ptr<F>& slot);

    std::unique_ptr<frmOrvex> main_;
    std::unique_ptr<frmLogin> login_;
    std::unique_ptr<frmNewSubject> newSubject_;
    std::unique_ptr<frmOptions> options_;
    std::unique_ptr<frmSplash> splash_;
    std::vector<std::unique_ptr<ui::Form>> unloaded_;
};

}  // namespace orvex
