/*
 * Brings the experiment from the splash screen to the first patient. load() runs the login
 * modally, reads the name from its form, fills the options screen, loads the scenario through
 * loadScenario() and then hands control to the patient cycle. The steps depend on each other, so
 * their order matters.
 */
#include "shell/startup.h"

#include <chrono>

#include "core/convert.h"
#include "screens/frmOrvex.h"
#include "shell/frmLogin.h"
#include "shell/frmSplash.h"

namespace orvex {

namespace {
constexpr auto splashPause = std::chrono::milliseconds(1500);
}

const char* const Startup::checkingStatus = "Checking the database file";

void Startup::load() {
    ui::Host& host = run_.host;
    frmSplash& splash = screens_.splash();
    host.showModeless(splash);
    host.waitResponsive(splashPause);
    // A damage the file's check has found by now is reported before the login; a check still
    // running holds the first write instead.
    run_.database.settleIntegrity(checkingStatus, false);
    screens_.unloadSplash();

    appLoad_.checkScenarioTexts();
    appLoad_.loadSettingsList();
    frmOrvex& main = screens_.main();
    host.showModeless(main);
    model_.health.hideMonitor();
    frmLogin& login = screens_.login();
    host.showModal(login);
    model_.health.showMainPanels();
    // If the options screen's frequency box is ticked, startNextPatient shows that screen, and
    // this flag makes it untick the box first, so the screen comes up for the first patient only.
    cycle_.optionsOneShot = true;
    if (login.quitRequested) {
        screens_.unloadLogin();
        main.unload();
    }
    run_.currentSubject = trimmed(login.txtName.text());
    main.lblWelcome.setCaption("Hello Dr. " + run_.currentSubject);
    // startNextPatient works from the options screen, so the stored options have to be there
    // before the cycle starts.
    appLoad_.loadOptions();
    loadScenario();
    model_.timeline.beginSession();
    model_.timeline.record("Login",
                           encodeFields({{"Setting", run_.currentSetting},
                                         {"NewSubject", login.isNewSubject ? "1" : "0"},
                                         {"TermsDrawn", model_.disease.termsDrawn ? "1" : "0"}}));
    model_.likely.computePosteriorTable();
    // Must precede startNextPatient, whose setupPatientHealth resets these segments and divides by
    // their count.
    model_.health.buildHealthMonitor();
    cycle_.startNextPatient();
}

void Startup::loadScenario() {
    model_.patient.loadPatients();
    model_.disease.loadBaseRates();
    model_.disease.loadDiseaseSymptomTable();
    model_.disease.checkScenario();
    // Patients are loaded first but checked only once the disease tables are loaded and checked.
    model_.patient.checkPatients();
    if (screens_.login().isNewSubject)
        model_.disease.loadVocabulary();
    else
        model_.disease.restoreTermOrders();
    model_.tests.loadTestTimes(run_.testLengthSetting);
    model_.treatments.loadTreatments();
    model_.treatments.buildTreatmentList();
    model_.record.recordScenarioContent();
    run_.database.closeDatabase();
}

}  // namespace orvex
