#include "screens/main_groups.h"

#include "screens/frmOrvex.h"

namespace orvex {

MainPanels mainPanels(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main, main.fraStatus, main.tabOrvex, main.fraSymptoms, main.cmdNextPatient};
}

PatientCard patientCard(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.lblPatientName, main.lblAge,     main.lblGender, main.lblHeight,
            main.lblWeight,      main.imgPatient, main.txtIntro};
}

ScenarioTables scenarioTables(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.lblBaseRates, main.lblSvD, main.txtSvD};
}

StatusDisplay statusDisplay(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.lblClock, main.lblHealth, main.lblScore, main.tmrClock, main.tmrHealth};
}

HealthMonitor healthMonitor(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main,      main.lblHealthBorder, main.lblHealthScreen, main.linTimeScale,
            main.lblX, main.tmrHealthMonitor};
}

TestRows testRows(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.optTest,        main.lblTestTime,    main.chartETA,
            main.lblETA,         main.lblTestResult,  main.cmdIssue,
            main.lblTestMessage, main.tmrTestMessage, main.tmrForceDiagnosisAfterTest,
            main.cmdDiagnosis};
}

SymptomNotes symptomNotes(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.txtIntro,       main.cmdEvidence, main.txtReasoning,
            main.cmdNoteSymptom, main.lstSymptoms, main.cmdRemove};
}

HypothesisPanel hypothesisPanel(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.fraHypothesis, main.lblHypothesis,        main.hsbBelief,
            main.lblBelief,     main.lblCurrentHypothesis, main.cmdChange};
}

TreatmentPanel treatmentPanel(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.fraTreatment, main.cboTreatment, main.cmdPrescribe, main.lstTreatments,
            main.lblHelpHeader};
}

FeedbackPanel feedbackPanel(Screens& screens) {
    frmOrvex& main = screens.main();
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

ScoreFrame scoreFrame(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.fraScore,        main.lblPrevious,    main.lblDiffScore,   main.tagPenaltyCalc,
            main.lblPenaltyCalc,  main.tagTestScore,   main.lblTestCount,   main.lblTestFactor,
            main.lblFirstEqual,   main.lblTestScore,   main.tagRemain,      main.lblEndHealth,
            main.lblHealthFactor, main.lblHealthScore, main.lblScoreChange, main.lblNewScore,
            main.cmdViewNorm};
}

}  // namespace orvex
