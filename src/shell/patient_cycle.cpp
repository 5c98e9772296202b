#include "shell/patient_cycle.h"

#include "core/convert.h"
#include "run/outcomes.h"
#include "screens/frmOptions.h"
#include "screens/main_groups.h"

namespace orvex {

namespace {
constexpr int moderatorKey = 'o';
}  // namespace

void PatientCycle::startNextPatient() {
    const StatusDisplay status = statusDisplay(screens_);
    frmOptions& options = screens_.options();
    // No tick of the old episode may reach the new one.
    status.tmrClock.setEnabled(false);
    status.tmrHealth.setEnabled(false);
    // Every patient starts with a fresh diagnosis screen.
    screens_.unloadDiagnosisScreen();

    if (options.chkOptionsFrequency.checked()) {
        if (optionsOneShot) {
            options.chkOptionsFrequency.setValue(0);
            optionsOneShot = false;
        }
        run_.host.showModal(options);  // returns once Start has applied the options
    } else {
        optionsStart_.cmdStart_Click();
    }

    model_.symptom.startNotes();
    model_.patient.presentNextPatient();
    model_.treatments.findBestTreatment();
    model_.health.setupPatientHealth();
    model_.tests.setupPatientTests();
    model_.display.preparePatientScreen();
    model_.treatments.buildTreatmentList();

    run_.episode = EpisodeState{};
    model_.clock.resetElapsed();
    run_.episode.diagnosisStateId = diagnosisStateKey(run_.currentSubject, run_.trialNumber, 0);
    run_.episode.running = true;
    recordTrialStart();
}

void PatientCycle::recordTrialStart() {
    model_.record.recordTrialStart();
    if (screens_.options().chkDiagnoseAll.checked())
        model_.diagnosis.recordInitialHypothesisState();
    model_.timeline.record("Start", std::to_string(model_.patient.currentPatient + 1));
}

void PatientCycle::endPatient() {
    if (!run_.episode.running) return;
    run_.episode.running = false;
    const StatusDisplay status = statusDisplay(screens_);
    status.tmrHealth.setEnabled(false);
    status.tmrClock.setEnabled(false);
    model_.clock.tickClock();
    model_.clock.showClock();

    model_.display.takeEpisodeInput(false);
    model_.treatments.closeTreatments();
    model_.tests.closeTestRows();
    if (screens_.diagnosisScreenLoaded() && screens_.diagnosisScreen().visible())
        screens_.diagnosisScreen().hide();
    model_.diagnosis.closeHypotheses();

    model_.display.showTrialFeedback();
    // The screen stays readable after the end (the feedback reads its rows) but takes no more
    // hypotheses.
    frmDiagnosis& diagnosis = screens_.diagnosisScreen();
    for (ui::Frame& frame : diagnosis.fraHypothesis) frame.setEnabled(false);
    for (ui::Button& add : diagnosis.cmdAdd) add.setVisible(false);

    const std::uint32_t realMs = run_.host.tickCount() - model_.clock.realStartMs;
    const std::int64_t seconds = roundHalfEven(realMs / 1000.0);
    run_.episode.actualTimeText = std::to_string(seconds / 60) + ":" + padded(seconds % 60, 2);
    run_.episode.simTimeText =
        padded(model_.clock.elapsedHours(), 2) + ":" + padded(model_.clock.elapsedMinutes % 60, 2);

    // The run keeps the score; the options screen shows it, and Start leaves it as it is unless
    // the moderator types another.
    screens_.options().carryScore(std::to_string(run_.currentScore));
    model_.record.recordTrialEnd(model_.display.feedback);
    model_.timeline.record("End", model_.patient.current().status);
    ui::Button& next = mainPanels(screens_).cmdNextPatient;
    next.setVisible(true);
    next.setFocus();
}

void PatientCycle::cmdRemove_KeyPress(int& code) {
    if (code != moderatorKey) return;
    if (!run_.host.askYesNo("End current patient and bring up options menu?", "Open Options"))
        return;
    model_.timeline.record("Key", "cmdRemove");
    model_.patient.setOutcome(outcome::abortedByOptions);
    endPatient();
    frmOptions& options = screens_.options();
    options.chkOptionsFrequency.setValue(1);
    options.carryScore(std::to_string(run_.currentScore));
    optionsOneShot = true;
    startNextPatient();
}

// Between episodes: one extra trial, started and completed at once for the patient just
// finished, then the options before the next patient. The extra trial has a state 00 of its
// own, so that no state key names the finished episode's state and this one's.
void PatientCycle::cmdNextPatient_KeyPress(int& code) {
    if (code != moderatorKey) return;
    model_.timeline.record("Key", "cmdNextPatient");
    ++run_.trialNumber;
    run_.episode.diagnosisStateId = diagnosisStateKey(run_.currentSubject, run_.trialNumber, 0);
    recordTrialStart();
    model_.patient.setOutcome(outcome::abortedByOptions);
    model_.record.recordTrialEnd(model_.display.feedback);
    model_.timeline.record("End", model_.patient.current().status);
    screens_.options().chkOptionsFrequency.setValue(1);
    optionsOneShot = true;
    startNextPatient();
}

}  // namespace orvex
