#include "model/model.h"

#include "screens/main_groups.h"

namespace orvex {

Model::Model(Run& run, Screens& screens, EpisodeEnding& ending, DiagnosisScreen& diagnosisScreen)
    : disease(run, screens), patient(run, screens, disease), likely(disease),
      clock(run, screens, patient, ending), health(run, screens, clock, patient, ending),
      record(run, screens, patient, health, clock), timeline(run), symptom(run, screens, record),
      tests(run, screens, disease, patient, clock, record, diagnosisScreen),
      treatments(run, screens, disease, patient, health, record, ending),
      diagnosis(run, screens, diagnosisScreen, disease, patient, treatments, record, ending),
      display(run, screens, disease, patient, likely, health, tests, treatments, diagnosis,
              diagnosisScreen),
      run_(run) {}

void Model::wireMainWindow(frmOrvex& main) {
    const StatusDisplay status = statusDisplay(main);
    const HealthMonitor monitor = healthMonitor(main);
    const SymptomNotes notes = symptomNotes(main);
    const TestRows rows = testRows(main);
    const TreatmentPanel treatment = treatmentPanel(main);
    // A timer may still deliver a tick outside an episode (while a message before the next
    // patient is open, or one queued before it was switched off); such a tick changes nothing,
    // so every episode starts from the configured time with a fresh trace. Each tick that acts
    // on the episode is counted: the episode's position in its own time.
    status.tmrClock.onTimer = [this] {
        if (!run_.episode.running) return;
        ++run_.episode.clockTicks;
        tmrClock_Timer();
    };
    status.tmrHealth.onTimer = [this] {
        if (!run_.episode.running) return;
        ++run_.episode.healthSteps;
        health.tmrHealth_Timer();
    };
    monitor.tmrHealthMonitor.onTimer = [this] {
        if (!run_.episode.running) return;
        ++run_.episode.monitorSteps;
        health.plotHealth();
    };
    scoreFrame(main).cmdViewNorm.onClick = [this] { display.cmdViewNorm_Click(); };
    // The participant's own tab changes: what a watched session shows. The program's switches
    // (a new patient, the diagnosis screen) follow from inputs already recorded.
    ui::TabControl& tabs = mainPanels(main).tabOrvex;
    tabs.onChoose = [this, &tabs](int tab) {
        timeline.record("Tab", tabs.captions().at(static_cast<std::size_t>(tab)));
    };
    // Symptom notes.
    notes.cmdEvidence.onClick = [this, notes] {
        timeline.record("Evidence", std::to_string(notes.txtIntro.selStart()) + "," +
                                        std::to_string(notes.txtIntro.selLength()));
        symptom.cmdEvidence_Click();
    };
    notes.cmdNoteSymptom.onClick = [this, notes] {
        timeline.record("Note", notes.txtReasoning.text());
        symptom.cmdNoteSymptom_Click();
    };
    notes.txtReasoning.onKeyPress = [this](int& code) { symptom.txtReasoning_KeyPress(code); };
    notes.cmdRemove.onClick = [this] {
        std::string selected;
        for (int line : symptom.selectedNotes())
            selected += (selected.empty() ? "" : ",") + std::to_string(line);
        timeline.record("Remove", selected);
        symptom.cmdRemove_Click();
    };
    // Tests.
    // Issue records the participant's selection as it stands, not the order it makes: replay
    // re-applies the selection and the order follows the tests' own rule there.
    rows.cmdIssue.onClick = [this] {
        const int selected = tests.selectedRow();
        timeline.record("Issue", selected < 0 ? std::string() : std::to_string(selected));
        tests.cmdIssue_Click();
    };
    for (int row = 0; row < static_cast<int>(rows.optTest.size()); ++row)
        rows.optTest[row].onDblClick = [this, row] {
            timeline.record("IssueRow", std::to_string(row));
            tests.optTest_DblClick(row);
        };
    rows.tmrTestMessage.onTimer = [this] { tests.tmrTestMessage_Timer(); };
    rows.tmrForceDiagnosisAfterTest.onTimer = [this] {
        if (run_.episode.running) timeline.record("Diagnosis", "forced");
        tests.tmrForceDiagnosisAfterTest_Timer();
    };
    // Treatments: a name is chosen in cboTreatment itself or by a line of the table.
    treatment.lstTreatments.onClick = [this, treatment] {
        timeline.record("Line", std::to_string(treatment.lstTreatments.listIndex()));
        treatments.lstTreatments_Click();
    };
    treatment.lstTreatments.onDblClick = [this, treatment] {
        timeline.record("LineDouble", std::to_string(treatment.lstTreatments.listIndex()));
        treatments.lstTreatments_DblClick();
    };
    treatment.cmdPrescribe.onClick = [this, treatment] {
        timeline.record("Prescribe", treatment.cboTreatment.text());
        treatments.prescribeTreatment();
    };
    // Diagnosis: from the Tests tab and from the hypothesis panel of the Treatments tab.
    rows.cmdDiagnosis.onClick = [this] {
        timeline.record("Diagnosis", "cmdDiagnosis");
        diagnosis.makeDiagnosis();
    };
    hypothesisPanel(main).cmdChange.onClick = [this] {
        timeline.record("Diagnosis", "cmdChange");
        diagnosis.makeDiagnosis();
    };
}

void Model::tmrClock_Timer() {
    clock.tmrClock_Timer();
    health.hourlyMonitorStep();
    tests.advanceTests();
}

}  // namespace orvex
