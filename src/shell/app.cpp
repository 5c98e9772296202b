#include "shell/app.h"

#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "shell/frmSplash.h"

namespace orvex {

App::App(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder)
    : Run(host, database, random, std::move(folder)), disease(*this, *this),
      patient(*this, *this, disease), likely(disease), clock(*this, *this, patient, *this),
      health(*this, *this, clock, patient, *this), record(*this, *this, patient, health, clock),
      symptom(*this, *this, record), tests(*this, *this, disease, patient, clock, record, *this),
      treatments(*this, *this, disease, patient, health, record, *this),
      diagnosis(*this, *this, *this, disease, patient, record, *this),
      display(*this, *this, disease, patient, likely, health, treatments, *this), appLoad(*this),
      optionsStart(*this), cycle(*this), startup(*this) {}

// The monitor's trace segments stand on the main window, so they go before it.
App::~App() { health.healthSegments.clear(); }

template <class F>
F& App::load(std::unique_ptr<F>& slot, const std::function<std::unique_ptr<F>()>& create) {
    if (!slot) {
        slot = create();
        if (onFormLoaded) onFormLoaded(*slot);
    }
    return *slot;
}

// An unloaded screen is dropped at once, but its object is kept until the program ends, since
// the unload may come from one of its own event handlers.
template <class F>
void App::unload(std::unique_ptr<F>& slot) {
    if (!slot) return;
    slot->hide();
    if (onFormUnloading) onFormUnloading(*slot);
    unloaded_.push_back(std::move(slot));
}

frmOrvex& App::main() {
    return load<frmOrvex>(main_, [this] {
        auto form = std::make_unique<frmOrvex>(host);
        wireMainWindow(*form);
        return form;
    });
}

frmOptions& App::options() {
    return load<frmOptions>(options_, [this] {
        auto form = std::make_unique<frmOptions>(login().cboType.text());
        form->cmdStart.onClick = [this] { optionsStart.cmdStart_Click(); };
        return form;
    });
}

frmLogin& App::login() {
    return load<frmLogin>(login_, [this] { return std::make_unique<frmLogin>(*this); });
}

frmNewSubject& App::newSubject() {
    return load<frmNewSubject>(newSubject_,
                               [this] { return std::make_unique<frmNewSubject>(*this); });
}

frmSplash& App::splash() {
    return load<frmSplash>(splash_, [] { return std::make_unique<frmSplash>(); });
}

frmDiagnosis& App::diagnosisScreen() {
    return load<frmDiagnosis>(diagnosis_, [this] { return diagnosis.createScreen(); });
}

void App::hideReturnToTests() { diagnosisScreen().cmdTests.setVisible(false); }

// The feedback's "View Normalized Beliefs" shows the screen as the commit left it, beside the
// main window.
void App::viewDiagnosisScreen() {
    frmDiagnosis& screen = diagnosisScreen();
    if (!screen.visible()) host.showModeless(screen);
}

void App::wireMainWindow(frmOrvex& main) {
    // A timer may still deliver a tick outside an episode (while a message before the next
    // patient is open, or one queued before it was switched off); such a tick changes nothing,
    // so every episode starts from the configured time with a fresh trace.
    main.tmrClock.onTimer = [this] {
        if (episode.running) tmrClock_Timer();
    };
    main.tmrHealth.onTimer = [this] {
        if (episode.running) health.tmrHealth_Timer();
    };
    main.tmrHealthMonitor.onTimer = [this] {
        if (episode.running) health.plotHealth();
    };
    main.cmdNextPatient.onClick = [this] { cycle.startNextPatient(); };
    main.cmdViewNorm.onClick = [this] { display.cmdViewNorm_Click(); };
    // The moderator's hidden keys.
    main.cmdNextPatient.onKeyPress = [this](int& code) { cycle.cmdNextPatient_KeyPress(code); };
    main.cmdRemove.onKeyPress = [this](int& code) { cycle.cmdRemove_KeyPress(code); };
    // Symptom notes.
    main.cmdEvidence.onClick = [this] { symptom.cmdEvidence_Click(); };
    main.cmdNoteSymptom.onClick = [this] { symptom.cmdNoteSymptom_Click(); };
    main.txtReasoning.onKeyPress = [this](int& code) { symptom.txtReasoning_KeyPress(code); };
    main.cmdRemove.onClick = [this] { symptom.cmdRemove_Click(); };
    // Tests.
    main.cmdIssue.onClick = [this] { tests.cmdIssue_Click(); };
    for (int row = 0; row < static_cast<int>(main.optTest.size()); ++row)
        main.optTest[row].onDblClick = [this, row] { tests.optTest_DblClick(row); };
    main.tmrTestMessage.onTimer = [this] { tests.tmrTestMessage_Timer(); };
    main.tmrForceDiagnosisAfterTest.onTimer = [this] { tests.tmrForceDiagnosisAfterTest_Timer(); };
    // Treatments: a name is chosen in cboTreatment itself or by a line of the table.
    main.lstTreatments.onClick = [this] { treatments.lstTreatments_Click(); };
    main.lstTreatments.onDblClick = [this] { treatments.lstTreatments_DblClick(); };
    main.cmdPrescribe.onClick = [this] { treatments.prescribeTreatment(); };
    // Diagnosis: from the Tests tab and from the hypothesis panel of the Treatments tab.
    main.cmdDiagnosis.onClick = [this] { diagnosis.makeDiagnosis(); };
    main.cmdChange.onClick = [this] { diagnosis.makeDiagnosis(); };
}

void App::tmrClock_Timer() {
    clock.tmrClock_Timer();
    health.hourlyMonitorStep();
    tests.advanceTests();
}

bool App::isLoaded(const std::string& formName) const {
    for (const ui::Form* form :
         std::initializer_list<const ui::Form*>{main_.get(), login_.get(), newSubject_.get(),
                                                options_.get(), splash_.get(), diagnosis_.get()})
        if (form && form->name() == formName) return true;
    return false;
}

void App::unloadLogin() { unload(login_); }
void App::unloadNewSubject() { unload(newSubject_); }
void App::unloadSplash() { unload(splash_); }
void App::unloadDiagnosisScreen() { unload(diagnosis_); }

}  // namespace orvex
