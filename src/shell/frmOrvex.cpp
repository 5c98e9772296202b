/*
 * Sets up the main window, connects its timers and moderator keys to the parts held by App, and
 * runs the start-up sequence. load() goes from splash screen to login, then loads the options and
 * scenario data, computes the posterior table, builds the health monitor and presents the first
 * patient. The handlers look up those parts through app_ when they fire, so App must outlive the
 * window.
 */
#include "shell/frmOrvex.h"

#include "core/convert.h"
#include "shell/app.h"
#include "shell/frmLogin.h"
#include "shell/frmSplash.h"

namespace orvex {

namespace {
constexpr auto splashPause = std::chrono::milliseconds(1500);
}

frmOrvex::frmOrvex(App& app) : ui::Form("frmOrvex", "Orvex"), app_(app) {
    // Design-time state of the health monitor (twips).
    lblHealthScreen.setGeometry(8280, 600, 6735, 2895);
    const char* scale[] = {"100", "75", "50", "25", "0"};
    for (int i = 0; i < 5; ++i) lblHealthScale[i].setCaption(scale[i]);
    const int left = lblHealthScreen.left(), top = lblHealthScreen.top();
    const int bottom = top + lblHealthScreen.height();
    for (int i = 0; i < 7; ++i) {
        // With top at 600 the ticks run from 960 to 3120 in steps of 360, all above the bottom
        // edge at 3495.
        int y = top + 360 * i + 360;
        linHealthScale[i].setPoints(left - 60, y, left, y);
        // Gives lengths 120, 240, 120, 360, 120, 240, 120: the middle tick is longest, and those
        // halfway to either side come next.
        int length = (i == 3) ? 360 : (i == 1 || i == 5) ? 240 : 120;
        linTimeScale[i].setPoints(left, bottom, left, bottom - length);
    }
    lblHealthBorder.setDisplay(1, 1);

    // Hypothesis panel: rows disabled, rows 1..3 hidden until a diagnosis shows them.
    for (int i = 0; i < 4; ++i) {
        fraHypothesis[i].setEnabled(false);
        fraHypothesis[i].setVisible(i == 0);
    }
    // Between-episode elements stay hidden until an episode ends.
    fraScore.setVisible(false);
    fraFeedback.setVisible(false);
    cmdNextPatient.setVisible(false);
    // The main panels appear after login.
    fraStatus.setVisible(false);
    tabOrvex.setVisible(false);
    fraSymptoms.setVisible(false);

    tmrClock.onTimer = [this] { app_.clock.tmrClock_Timer(); };
    tmrHealth.onTimer = [this] { app_.health.tmrHealth_Timer(); };
    tmrHealthMonitor.onTimer = [this] { app_.health.plotHealth(); };
    cmdNextPatient.onClick = [this] { app_.cycle.startNextPatient(); };
    // The moderator's hidden keys.
    cmdNextPatient.onKeyPress = [this](int& code) { app_.cycle.cmdNextPatient_KeyPress(code); };
    cmdRemove.onKeyPress = [this](int& code) { app_.cycle.cmdRemove_KeyPress(code); };
}

void frmOrvex::load() {
    ui::Host& host = app_.host;
    frmSplash& splash = app_.splash();
    host.showModeless(splash);
    host.waitResponsive(splashPause);
    app_.unloadSplash();

    // Has to come before the login is shown, since the participant picks a scenario there.
    app_.appLoad.loadSettingsList();
    host.showModeless(*this);
    app_.health.hideMonitor();
    frmLogin& login = app_.login();
    // The lines after this one rely on the login being finished: they read the name and flags it
    // leaves behind.
    host.showModal(login);
    app_.health.showMainPanels();
    optionsOneShot = true;
    if (login.quitRequested) {
        app_.unloadLogin();
        unload();
    }
    app_.currentSubject = trimmed(login.txtName.text());
    lblWelcome.setCaption("Hello Dr. " + app_.currentSubject);
    app_.appLoad.loadOptions();
    loadScenario();
    // Follows loadScenario(), which brings in the base rates and the disease-symptom table.
    app_.likely.computePosteriorTable();
    app_.health.buildHealthMonitor();
    app_.cycle.startNextPatient();
}

void frmOrvex::loadScenario() {
    app_.patient.loadPatients();
    app_.disease.loadBaseRates();
    app_.disease.loadDiseaseSymptomTable();
    app_.disease.checkScenario();
    // A new participant gets a vocabulary loaded, a returning one the term orders restored. The
    // login screen must still be loaded here, or app_.login() would create a fresh one whose
    // isNewSubject is false.
    if (app_.login().isNewSubject) app_.disease.loadVocabulary();
    else app_.disease.restoreTermOrders();
    // Closed last, after the loading steps above have finished.
    app_.database.closeDatabase();
}

void frmOrvex::unload() { app_.host.endProgram(); }

}  // namespace orvex
