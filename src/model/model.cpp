#include "model/model.h"

#include "screens/frmOrvex.h"

namespace orvex {

Model::Model(Run& run, Screens& screens, EpisodeEnding& ending, DiagnosisScreen& diagnosisScreen)
    : disease(run, screens), patient(run, screens, disease), likely(disease),
      clock(run, screens, patient, ending), health(run, screens, clock, patient, ending),
      record(run, screens, patient, health, clock), symptom(run, screens, record),
      tests(run, screens, disease, patient, clock, record, diagnosisScreen),
      treatments(run, screens, disease, patient, health, record, ending),
      diagnosis(run, screens, diagnosisScreen, disease, patient, record, ending),
      display(run, screens, disease, patient, likely, health, treatments, diagnosisScreen),
      run_(run) {}

void Model::wireMainWindow(frmOrvex& main) {
    // A timer may still deliver a tick outside an episode (while a message before the next
    // patient is open, or one queued before it was switched off); such a tick changes nothing,
    // so every episode starts from the configured time with a fresh trace.
    main.tmrClock.onTimer = [this] {
        if (run_.episode.running) tmrClock_Timer();
    };
    main.tmrHealth.onTimer = [this] {
        if (run_.episode.running) health.tmrHealth_Timer();
    };
    main.tmrHealthMonitor.onTimer = [this] {
        if (run_.episode.running) health.plotHealth();
    };
    main.cmdViewNorm.onClick = [this] { display.cmdViewNorm_Click(); };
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

void Model::tmrClock_Timer() {
    clock.tmrClock_Timer();
    health.hourlyMonitorStep();
    tests.advanceTests();
}

}  // namespace orvex
