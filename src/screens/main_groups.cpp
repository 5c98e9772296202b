/*
 * Picks members of the main window and returns them as small structs of references, so nothing is
 * copied and a write through a group changes the window itself. Each group has two overloads: one
 * does the picking from a window, the other gets the window from the screens and passes it on. The
 * structs are filled by position, so the order here must follow the member order in the header.
 */
#include "screens/main_groups.h"

#include "screens/frmOrvex.h"

namespace orvex {

// The window binds to a ui::Form reference, so the holder sees only the base class of it.
MainPanels mainPanels(frmOrvex& main) {
    return {main, main.fraStatus, main.tabOrvex, main.fraSymptoms, main.cmdNextPatient};
}

// Five neighbouring members are labels, so swapping two of them would still compile and show, say,
// the age as the gender.
PatientCard patientCard(frmOrvex& main) {
    return {main.lblPatientName, main.lblAge,     main.lblGender, main.lblHeight,
            main.lblWeight,      main.imgPatient, main.txtIntro};
}

ScenarioTables scenarioTables(frmOrvex& main) {
    return {main.lblBaseRates, main.lblSvD, main.txtSvD};
}

StatusDisplay statusDisplay(frmOrvex& main) {
    return {main.lblClock, main.lblHealth, main.lblScore, main.tmrClock, main.tmrHealth};
}

// Passes the whole arrays of time lines and labels, whose size of 7 is part of the type.
HealthMonitor healthMonitor(frmOrvex& main) {
    return {main,      main.lblHealthBorder, main.lblHealthScreen, main.linTimeScale,
            main.lblX, main.tmrHealthMonitor};
}

// The five row arrays go out together, so a holder can use one index across them.
TestRows testRows(frmOrvex& main) {
    return {main.optTest,        main.lblTestTime,    main.chartETA,
            main.lblETA,         main.lblTestResult,  main.cmdIssue,
            main.lblTestMessage, main.tmrTestMessage, main.tmrForceDiagnosisAfterTest,
            main.cmdDiagnosis};
}

SymptomNotes symptomNotes(frmOrvex& main) {
    return {main.txtIntro,       main.cmdEvidence, main.txtReasoning,
            main.cmdNoteSymptom, main.lstSymptoms, main.cmdRemove};
}

HypothesisPanel hypothesisPanel(frmOrvex& main) {
    return {main.fraHypothesis, main.lblHypothesis,        main.hsbBelief,
            main.lblBelief,     main.lblCurrentHypothesis, main.cmdChange};
}

TreatmentPanel treatmentPanel(frmOrvex& main) {
    return {main.fraTreatment, main.cboTreatment, main.cmdPrescribe, main.lstTreatments,
            main.lblHelpHeader};
}

// Some headings are included beside their values, so a holder can change or hide both;
// tagYourBelief and others stay out.
FeedbackPanel feedbackPanel(frmOrvex& main) {
    return {main.fraFeedback,
            main.lblFinalDiagnosis,
            main.lblAnswer,
            main.lblDiagnosisBelief,
            main.lblDiseaseBelief,
            main.tagNormalized,
            main.lblDiagNormalized,
            main.lblDiseaseNormalized,
            main.tagDiseaseProbability,
            main.lblDiagChance,
            main.lblDiseaseChance,
            main.tagTreatment,
            main.lblYourTreatment,
            main.lblBestTreatment,
            main.lblYourHeal,
            main.lblActualHeal,
            main.tagTreatmentHurt,
            main.lblYourHurt,
            main.lblActualHurt,
            main.lblPenalty,
            main.lblDiff,
            main.Line1,
            main.Line2,
            main.lblSymptomology,
            main.lblEndSvD,
            main.tagTestResults,
            main.lblAllTests,
            main.lblTestResults};
}

// Includes tagPenaltyCalc and the factor labels but not lblEqual, whose minus sign therefore stays
// out of the holder's reach.
ScoreFrame scoreFrame(frmOrvex& main) {
    return {main.fraScore,        main.lblPrevious,    main.lblDiffScore,   main.tagPenaltyCalc,
            main.lblPenaltyCalc,  main.tagTestScore,   main.lblTestCount,   main.lblTestFactor,
            main.lblFirstEqual,   main.lblTestScore,   main.tagRemain,      main.lblEndHealth,
            main.lblHealthFactor, main.lblHealthScore, main.lblScoreChange, main.lblNewScore,
            main.cmdViewNorm};
}

// The call picks the window overload, because main() returns a frmOrvex, so it does not recurse.
// App::main() fills its slot only after wiring is done; calling an overload of this kind during
// the wiring would enter main() again and build a second window. Wiring code must pass the window
// it was given.
MainPanels mainPanels(Screens& screens) { return mainPanels(screens.main()); }
PatientCard patientCard(Screens& screens) { return patientCard(screens.main()); }
ScenarioTables scenarioTables(Screens& screens) { return scenarioTables(screens.main()); }
StatusDisplay statusDisplay(Screens& screens) { return statusDisplay(screens.main()); }
HealthMonitor healthMonitor(Screens& screens) { return healthMonitor(screens.main()); }
TestRows testRows(Screens& screens) { return testRows(screens.main()); }
SymptomNotes symptomNotes(Screens& screens) { return symptomNotes(screens.main()); }
HypothesisPanel hypothesisPanel(Screens& screens) { return hypothesisPanel(screens.main()); }
TreatmentPanel treatmentPanel(Screens& screens) { return treatmentPanel(screens.main()); }
FeedbackPanel feedbackPanel(Screens& screens) { return feedbackPanel(screens.main()); }
ScoreFrame scoreFrame(Screens& screens) { return scoreFrame(screens.main()); }

}  // namespace orvex
