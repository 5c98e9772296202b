#include "shell/startup.h"

#include <chrono>

#include "core/convert.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"
#include "shell/frmLogin.h"
#include "shell/frmSplash.h"

namespace orvex {

namespace {
constexpr auto splashPause = std::chrono::milliseconds(1500);
}

const char* const Startup::checkingStatus = "Checking the database file";

void Startup::load() {
    ui::Host& host = app_.host;
    frmSplash& splash = app_.splash();
    host.showModeless(splash);
    host.waitResponsive(splashPause);
    // A damage the file's check has found by now is reported before the login; a check still
    // running holds the first write instead.
    app_.database.settleIntegrity(checkingStatus, false);
    app_.unloadSplash();

    app_.appLoad.loadSettingsList();
    frmOrvex& main = app_.main();
    host.showModeless(main);
    app_.health.hideMonitor();
    frmLogin& login = app_.login();
    host.showModal(login);
    app_.health.showMainPanels();
    main.optionsOneShot = true;
    if (login.quitRequested) {
        app_.unloadLogin();
        main.unload();
    }
    app_.currentSubject = trimmed(login.txtName.text());
    main.lblWelcome.setCaption("Hello Dr. " + app_.currentSubject);
    app_.appLoad.loadOptions();
    loadScenario();
    app_.likely.computePosteriorTable();
    app_.health.buildHealthMonitor();
    app_.cycle.startNextPatient();
}

void Startup::loadScenario() {
    app_.patient.loadPatients();
    app_.disease.loadBaseRates();
    app_.disease.loadDiseaseSymptomTable();
    app_.disease.checkScenario();
    app_.patient.checkPatients();
    if (app_.login().isNewSubject)
        app_.disease.loadVocabulary();
    else
        app_.disease.restoreTermOrders();
    app_.tests.loadTestTimes(app_.testLengthSetting);
    app_.treatments.loadTreatments();
    app_.treatments.buildTreatmentList();
    app_.record.recordScenarioContent();
    app_.database.closeDatabase();
}

}  // namespace orvex
