#include "shell/patient_cycle.h"

#include <algorithm>

#include "core/convert.h"
#include "run/outcomes.h"
#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"

namespace orvex {

namespace {
constexpr int moderatorKey = 'o';
}  // namespace

void PatientCycle::startNextPatient() {
    frmOrvex& main = app_.main();
    frmOptions& options = app_.options();
    // No tick of the old episode may reach the new one.
    main.tmrClock.setEnabled(false);
    main.tmrHealth.setEnabled(false);
    // Every patient starts with a fresh diagnosis screen.
    app_.unloadDiagnosisScreen();

    if (options.chkOptionsFrequency.checked()) {
        if (main.optionsOneShot) {
            options.chkOptionsFrequency.setValue(0);
            main.optionsOneShot = false;
        }
        app_.host.showModal(options);  // returns once Start has applied the options
    } else {
        app_.optionsStart.cmdStart_Click();
    }

    main.lstSymptoms.clear();
    app_.patient.presentNextPatient();
    app_.treatments.findBestTreatment();
    app_.health.setupPatientHealth();
    app_.tests.setupPatientTests();
    app_.display.preparePatientScreen();
    app_.treatments.buildTreatmentList();

    app_.episode = EpisodeState{};
    app_.clock.resetElapsed();
    app_.episode.diagnosisStateId = diagnosisStateKey(app_.currentSubject, app_.trialNumber, 0);
    app_.episode.running = true;
    recordTrialStart();
}

void PatientCycle::recordTrialStart() {
    app_.record.recordTrialStart();
    if (app_.options().chkDiagnoseAll.checked()) app_.diagnosis.recordInitialHypothesisState();
    app_.timeline.record("Start", std::to_string(app_.patient.currentPatient + 1));
}

void PatientCycle::endPatient() {
    if (!app_.episode.running) return;
    app_.episode.running = false;
    frmOrvex& main = app_.main();
    main.tmrHealth.setEnabled(false);
    main.tmrClock.setEnabled(false);
    main.lblClock.setCaption(app_.clock.tickClock());

    for (ui::Control* control : std::initializer_list<ui::Control*>{
             &main.cmdDiagnosis, &main.cmdEvidence, &main.cmdIssue, &main.cmdNoteSymptom,
             &main.cboTreatment, &main.cmdPrescribe, &main.cmdRemove, &main.tmrHealthMonitor})
        control->setEnabled(false);
    const int tests = std::min<int>(app_.disease.symptomRowCount, main.optTest.size());
    for (int i = 0; i < tests; ++i) main.optTest[i].setEnabled(false);
    if (app_.diagnosisScreenLoaded() && app_.diagnosisScreen().visible())
        app_.diagnosisScreen().hide();
    main.cmdChange.setEnabled(false);
    main.lstTreatments.setEnabled(false);

    app_.display.showTrialFeedback();
    // The screen stays readable after the end (the feedback reads its rows) but takes no more
    // hypotheses.
    frmDiagnosis& diagnosis = app_.diagnosisScreen();
    for (ui::Frame& frame : diagnosis.fraHypothesis) frame.setEnabled(false);
    for (ui::Button& add : diagnosis.cmdAdd) add.setVisible(false);

    const std::uint32_t realMs = app_.host.tickCount() - app_.clock.realStartMs;
    const std::int64_t seconds = roundHalfEven(realMs / 1000.0);
    app_.episode.actualTimeText = std::to_string(seconds / 60) + ":" + padded(seconds % 60, 2);
    app_.episode.simTimeText =
        padded(app_.clock.elapsedHours(), 2) + ":" + padded(app_.clock.elapsedMinutes % 60, 2);

    // Applying the options at the next patient then keeps the score.
    app_.options().carryScore(std::to_string(app_.currentScore));
    app_.record.recordTrialEnd();
    app_.timeline.record("End", app_.patient.current().status);
    main.cmdNextPatient.setVisible(true);
    main.cmdNextPatient.setFocus();
}

void PatientCycle::cmdRemove_KeyPress(int& code) {
    if (code != moderatorKey) return;
    if (!app_.host.askYesNo("End current patient and bring up options menu?", "Open Options"))
        return;
    app_.timeline.record("Key", "cmdRemove");
    app_.patient.setOutcome(outcome::abortedByOptions);
    endPatient();
    frmOptions& options = app_.options();
    options.chkOptionsFrequency.setValue(1);
    options.carryScore(std::to_string(app_.currentScore));
    app_.main().optionsOneShot = true;
    startNextPatient();
}

// Between episodes: one extra trial, started and completed at once for the patient just
// finished, then the options before the next patient. The extra trial has a state 00 of its
// own, so that no state key names the finished episode's state and this one's.
void PatientCycle::cmdNextPatient_KeyPress(int& code) {
    if (code != moderatorKey) return;
    app_.timeline.record("Key", "cmdNextPatient");
    ++app_.trialNumber;
    app_.episode.diagnosisStateId = diagnosisStateKey(app_.currentSubject, app_.trialNumber, 0);
    recordTrialStart();
    app_.patient.setOutcome(outcome::abortedByOptions);
    app_.record.recordTrialEnd();
    app_.timeline.record("End", app_.patient.current().status);
    app_.options().chkOptionsFrequency.setValue(1);
    app_.main().optionsOneShot = true;
    startNextPatient();
}

}  // namespace orvex
