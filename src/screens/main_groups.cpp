#include "screens/main_groups.h"

#include "screens/frmOrvex.h"

namespace orvex {

MainPanels mainPanels(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.fraStatus, main.tabOrvex, main.fraSymptoms};
}

StatusDisplay statusDisplay(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.lblClock, main.lblHealth, main.lblScore, main.tmrClock, main.tmrHealth};
}

HealthMonitor healthMonitor(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main,         main.lblHealthBorder, main.lblHealthScreen, main.linTimeScale,
            main.lblX, main.tmrHealthMonitor};
}

TestRows testRows(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.optTest,        main.lblTestTime,
            main.chartETA,       main.lblETA,
            main.lblTestResult,  main.cmdIssue,
            main.lblTestMessage, main.tmrTestMessage,
            main.tmrForceDiagnosisAfterTest, main.cmdDiagnosis};
}

SymptomNotes symptomNotes(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.txtIntro,    main.cmdEvidence, main.txtReasoning,
            main.cmdNoteSymptom, main.lstSymptoms, main.cmdRemove};
}

TreatmentPanel treatmentPanel(Screens& screens) {
    frmOrvex& main = screens.main();
    return {main.fraTreatment, main.cboTreatment, main.cmdPrescribe, main.lstTreatments,
            main.lblHelpHeader};
}

}  // namespace orvex
