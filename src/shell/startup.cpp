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

void Startup::load() {
    ui::Host& host = app_.host;
    frmSplash& splash = app_.splash();
    host.showModeless(splash);
    host.waitResponsive(splashPause);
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
    app_.timeline.beginSession();
    app_.timeline.record("Login",
                         encodeFields({{"Setting", app_.currentSetting},
                                       {"NewSubject", login.isNewSubject ? "1" : "0"},
                                       {"TermsDrawn", app_.disease.termsDrawn ? "1" : "0"}}));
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
