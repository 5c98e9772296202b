#include "shell/app.h"

#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "shell/frmSplash.h"
#include "shell/screen_state.h"

namespace orvex {

App::App(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder)
    : Run(host, database, random, std::move(folder)), disease(*this, *this),
      patient(*this, *this, disease), likely(disease), clock(*this, *this, patient, *this),
      health(*this, *this, clock, patient, *this), record(*this, *this, patient, health),
      timeline(*this), symptom(*this, *this, record),
      tests(*this, *this, disease, patient, clock, record, *this),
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
    return load<frmDiagnosis>(diagnosis_, [this] {
        std::unique_ptr<frmDiagnosis> form = diagnosis.createScreen();
        // The timeline keeps what the screen holds when it is left, ahead of the button's rule.
        frmDiagnosis& screen = *form;
        auto keep = [this, &screen](ui::Button& button, const std::string& action,
                                    const std::string& mode) {
            button.onClick = [this, &screen, action, mode, rule = std::move(button.onClick)] {
                timeline.record(action, mode.empty() ? "" : mode + "\n" + hypothesesText(screen));
                if (rule) rule();
            };
        };
        keep(form->cmdCancel, "Cancel", "");
        keep(form->cmdTests, "Commit", "1");
        keep(form->cmdDiagnose, "Commit", "2");
        return form;
    });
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
    // Each tick that acts on the episode is counted: the episode's position in its own time.
    main.tmrClock.onTimer = [this] {
        if (!episode.running) return;
        ++episode.clockTicks;
        tmrClock_Timer();
    };
    main.tmrHealth.onTimer = [this] {
        if (!episode.running) return;
        ++episode.healthSteps;
        health.tmrHealth_Timer();
    };
    main.tmrHealthMonitor.onTimer = [this] {
        if (!episode.running) return;
        ++episode.monitorSteps;
        health.plotHealth();
    };
    // Every input that can change the run goes into the timeline before it acts.
    main.cmdNextPatient.onClick = [this] {
        timeline.record("NextPatient");
        cycle.startNextPatient();
    };
    main.cmdViewNorm.onClick = [this] { display.cmdViewNorm_Click(); };
    // The moderator's hidden keys.
    main.cmdNextPatient.onKeyPress = [this](int& code) { cycle.cmdNextPatient_KeyPress(code); };
    main.cmdRemove.onKeyPress = [this](int& code) { cycle.cmdRemove_KeyPress(code); };
    // Symptom notes.
    main.cmdEvidence.onClick = [this, &main] {
        timeline.record("Evidence", std::to_string(main.txtIntro.selStart()) + "," +
                                        std::to_string(main.txtIntro.selLength()));
        symptom.cmdEvidence_Click();
    };
    main.cmdNoteSymptom.onClick = [this, &main] {
        timeline.record("Note", main.txtReasoning.text());
        symptom.cmdNoteSymptom_Click();
    };
    main.txtReasoning.onKeyPress = [this](int& code) { symptom.txtReasoning_KeyPress(code); };
    main.cmdRemove.onClick = [this, &main] {
        std::string selected;
        for (int i = 0; i < main.lstSymptoms.count(); ++i)
            if (main.lstSymptoms.selected(i))
                selected += (selected.empty() ? "" : ",") + std::to_string(i);
        timeline.record("Remove", selected);
        symptom.cmdRemove_Click();
    };
    // Tests.
    main.cmdIssue.onClick = [this, &main] {
        std::string chosen;
        for (int i = 0; i < static_cast<int>(main.optTest.size()) && chosen.empty(); ++i)
            if (main.optTest[i].value()) chosen = std::to_string(i);
        timeline.record("Issue", chosen);
        tests.cmdIssue_Click();
    };
    for (int row = 0; row < static_cast<int>(main.optTest.size()); ++row)
        main.optTest[row].onDblClick = [this, row] {
            timeline.record("IssueRow", std::to_string(row));
            tests.optTest_DblClick(row);
        };
    main.tmrTestMessage.onTimer = [this] { tests.tmrTestMessage_Timer(); };
    main.tmrForceDiagnosisAfterTest.onTimer = [this] {
        if (episode.running) timeline.record("Diagnosis", "forced");
        tests.tmrForceDiagnosisAfterTest_Timer();
    };
    // Treatments: a name is chosen in cboTreatment itself or by a line of the table.
    main.lstTreatments.onClick = [this, &main] {
        timeline.record("Line", std::to_string(main.lstTreatments.listIndex()));
        treatments.lstTreatments_Click();
    };
    main.lstTreatments.onDblClick = [this, &main] {
        timeline.record("LineDouble", std::to_string(main.lstTreatments.listIndex()));
        treatments.lstTreatments_DblClick();
    };
    main.cmdPrescribe.onClick = [this, &main] {
        timeline.record("Prescribe", main.cboTreatment.text());
        treatments.prescribeTreatment();
    };
    // Diagnosis: from the Tests tab and from the hypothesis panel of the Treatments tab.
    main.cmdDiagnosis.onClick = [this] {
        timeline.record("Diagnosis", "cmdDiagnosis");
        diagnosis.makeDiagnosis();
    };
    main.cmdChange.onClick = [this] {
        timeline.record("Diagnosis", "cmdChange");
        diagnosis.makeDiagnosis();
    };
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
