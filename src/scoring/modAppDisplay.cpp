#include "scoring/modAppDisplay.h"

#include <algorithm>

#include "core/convert.h"
#include "run/outcomes.h"
#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "simulation/test_rows.h"

namespace orvex {

namespace {
// Heights of the symptoms list and its frame (twips): tall while a patient is treated, short
// beside the feedback.
constexpr int listHeightDuring = 5130, frameHeightDuring = 6375;
constexpr int listHeightAfter = 2400, frameHeightAfter = 3615;
const std::string lineBreak = "\r\n";

void showAll(std::initializer_list<ui::Control*> controls, bool visible) {
    for (ui::Control* control : controls) control->setVisible(visible);
}
}  // namespace

void modAppDisplay::preparePatientScreen() {
    frmOrvex& main = screens_.main();
    frmOptions& options = screens_.options();
    main.tabOrvex.setTab(0);
    main.lblScore.setCaption(std::to_string(run_.currentScore));
    main.tmrClock.setEnabled(true);
    main.lstSymptoms.clear();
    main.txtReasoning.setText("");
    // A passage highlighted in the previous patient's description would otherwise stand at the
    // same place in this one's, and "Add Symptom" would note that fragment.
    main.txtIntro.setSelection(0, 0);

    const int tests = std::min<int>(disease_.symptomRowCount, main.optTest.size());
    for (int i = 0; i < tests; ++i) {
        main.optTest[i].setValue(false);
        main.optTest[i].setEnabled(true);
        main.lblTestResult[i].setCaption("");
        main.lblETA[i].setCaption("");
    }
    for (std::size_t i = tests; i < main.optTest.size(); ++i)
        showAll({&main.optTest[i], &main.lblTestTime[i], &main.chartETA[i], &main.lblETA[i],
                 &main.lblTestResult[i]},
                false);

    for (ui::Control* control : std::initializer_list<ui::Control*>{
             &main.cmdDiagnosis, &main.cmdEvidence, &main.cmdIssue, &main.cmdNoteSymptom,
             &main.cboTreatment, &main.lstTreatments, &main.cmdPrescribe, &main.cmdRemove,
             &main.tmrHealthMonitor, &main.cmdChange})
        control->setEnabled(true);
    main.cboTreatment.setText("");
    main.lblCurrentHypothesis.setCaption("No Hypothesis Made");

    disease_.showScenarioTables();

    const int diseases = std::min<int>(disease_.diseaseCount, main.hsbBelief.size());
    for (int i = 0; i < diseases; ++i) {
        const int belief =
            options.chkInitToBaseRates.checked() ? disease_.currentBaseRates().rates.at(i) : 0;
        main.hsbBelief[i].setValue(belief);
        main.lblBelief[i].setCaption(padded(belief, 2) + "%");
        main.lblHypothesis[i].setCaption("");
        main.fraHypothesis[i].setVisible(false);
    }

    main.lblHelpHeader.setVisible(options.chkTreatmentTable.checked());
    main.fraTreatment.setVisible(false);
    main.fraFeedback.setVisible(false);

    // The score formula as the options read now.
    const std::string& beliefCost = options.txtBeliefCost.text();
    main.lblHealthFactor.setCaption("x " + options.txtHealAward.text() + " =");
    main.lblTestFactor.setCaption("x -" + options.txtTestCost.text());
    main.tagPenaltyCalc.setCaption(beliefCost + " - [" + beliefCost + " * (1- diff) \xC2\xB2]");

    main.fraScore.setVisible(false);
    main.cmdNextPatient.setVisible(false);
    main.lstSymptoms.setHeight(listHeightDuring);
    main.fraSymptoms.setHeight(frameHeightDuring);
    main.setCaption("Medical Task with Doctor " + run_.currentSubject + " on Patient ID #" +
                    std::to_string(run_.trialNumber));
}

// The rows that need the beliefs, the probabilities, the treatments and the score change are
// filled in by scoring and treatments; what is filled here needs only the patient and options.
void modAppDisplay::showTrialFeedback() {
    frmOrvex& main = screens_.main();
    frmOptions& options = screens_.options();
    const modPatient& patients = patient_;
    const PatientRecord& patient = patients.current();

    main.lblFinalDiagnosis.setCaption(patient.diagnosis);
    main.lblAnswer.setCaption(disease_.diseaseNames.at(patients.currentDisease));

    showAll({&main.lblDiagChance, &main.lblDiseaseChance, &main.tagDiseaseProbability},
            options.chkDiseaseProbability.checked());
    showAll({&main.lblDiagNormalized, &main.lblDiseaseNormalized, &main.tagNormalized},
            options.chkUseNormalize.checked());
    main.cmdViewNorm.setVisible(options.chkShowNormalize.checked());

    main.tagTreatment.setCaption(options.chkOneTreatment.checked() ? "Treatment:"
                                                                   : "Last Treatment:");
    main.lblYourTreatment.setCaption(main.cboTreatment.text());
    main.lblBestTreatment.setVisible(options.chkBestTreatment.checked());
    showAll({&main.lblYourHurt, &main.lblActualHurt, &main.tagTreatmentHurt},
            options.chkRisk.checked());

    if (options.chkFeedbackTests.checked()) {
        std::vector<std::string> names;
        for (int i = 0; i < std::min<int>(disease_.symptomRowCount, main.optTest.size()); ++i)
            names.push_back(main.optTest[i].caption());
        main.lblAllTests.setCaption(testNamesText(names) + lineBreak);
        std::string results = lineBreak;
        for (int i = 0; i < disease_.symptomRowCount; ++i)
            results += patients.patientSymptoms.at(i).state + lineBreak;
        main.lblTestResults.setCaption(results);
    }
    showAll({&main.lblTestResults, &main.tagTestResults, &main.lblAllTests},
            options.chkFeedbackTests.checked());
    if (options.chkFeedbackSymptom.checked())
        main.lblEndSvD.setCaption(disease_.symptomDiseaseSummary());
    showAll({&main.lblEndSvD, &main.lblSymptomology}, options.chkFeedbackSymptom.checked());

    const bool aborted = patient.status == outcome::abortedByOptions;
    if (!aborted) {
        main.lstSymptoms.setHeight(listHeightAfter);
        main.fraSymptoms.setHeight(frameHeightAfter);
        // The lines start at the belief row that the penalty uses.
        const int y = options.chkUseNormalize.checked() ? 2160 : 1800;
        main.Line1.setEnd(main.Line1.x2(), y);
        main.Line2.setPoints(main.Line2.x1(), y, main.Line2.x2(), y);
        main.lblPrevious.setCaption(main.lblScore.caption());
        if (run_.episode.patientSaved) main.lblEndHealth.setCaption(main.lblHealth.caption());
    } else {
        main.lblPenalty.setCaption("0");
    }
    showAll({&main.tagRemain, &main.lblEndHealth, &main.lblHealthFactor, &main.lblHealthScore},
            !aborted && run_.episode.patientSaved);

    const bool testCost = leadingNumber(options.txtTestCost.text()) > 0;
    if (testCost) main.lblTestCount.setCaption(std::to_string(run_.episode.testCount));
    showAll({&main.tagTestScore, &main.lblTestCount, &main.lblTestFactor, &main.lblTestScore,
             &main.lblFirstEqual},
            testCost);

    main.lblPenaltyCalc.setCaption(main.lblPenalty.caption());
    main.lblNewScore.setCaption(std::to_string(run_.currentScore));
    main.fraScore.setVisible(true);
    main.fraFeedback.setVisible(true);
}

}  // namespace orvex
