#include "model/model.h"

#include "screens/frmOrvex.h"

namespace orvex {

Model::Model(Run& run, Screens& screens, EpisodeEnding& ending, DiagnosisScreen& diagnosisScreen)
    : disease(run, screens), patient(run, screens, disease), likely(disease),
      clock(run, screens, patient, ending), health(run, screens, clock, patient, ending),
      record(run, screens, patient, health, clock), timeline(run), symptom(run, screens, record),
      tests(run, screens, disease, patient, clock, record, diagnosisScreen),
      treatments(run, screens, disease, patient, health, record, ending),
      diagnosis(run, screens, diagnosisScreen, disease, patient, record, ending),
      display(run, screens, disease, patient, likely, health, tests, treatments, diagnosisScreen),
      run_(run) {}

void Model::wireMainWindow(frmOrvex& main) {
    // A timer may still deliver a tick outside an episode (while a message before the next
    // patient is open, or one queued before it was switched off); such a tick changes nothing,
    // so every episode starts from the configured time with a fresh trace. Each tick that acts
    // on the episode is counted: the episode's position in its own time.
    main.tmrClock.onTimer = [this] {
        if (!run_.episode.running) return;
        ++run_.episode.clockTicks;
        tmrClock_Timer();
    };
    main.tmrHealth.onTimer = [this] {
        if (!run_.episode.running) return;
        ++run_.episode.healthSteps;
        health.tmrHealth_Timer();
    };
    main.tmrHealthMonitor.onTimer = [this] {
        if (!run_.episode.running) return;
        ++run_.episode.monitorSteps;
        health.plotHealth();
    };
    main.cmdViewNorm.onClick = [this] { display.cmdViewNorm_Click(); };
    // The participant's own tab changes: what a watched session shows. The program's switches
    // (a new patient, the diagnosis screen) follow from inputs already recorded.
    main.tabOrvex.onChoose = [this, &main](int tab) {
        timeline.record("Tab", main.tabOrvex.captions().at(static_cast<std::size_t>(tab)));
    };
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
        if (run_.episode.running) timeline.record("Diagnosis", "forced");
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

void Model::tmrClock_Timer() {
    clock.tmrClock_Timer();
    health.hourlyMonitorStep();
    tests.advanceTests();
}

}  // namespace orvex
