#include "scoring/modAppDisplay.h"

#include <algorithm>

#include "core/convert.h"
#include "diagnosis/beliefs.h"
#include "diagnosis/frmDiagnosis.h"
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

    // The test rows are the tests' own, readied when the patient's tests were set up.
    for (ui::Control* control : std::initializer_list<ui::Control*>{
             &main.cmdDiagnosis, &main.cmdEvidence, &main.cmdNoteSymptom, &main.cboTreatment,
             &main.lstTreatments, &main.cmdPrescribe, &main.cmdRemove, &main.tmrHealthMonitor,
             &main.cmdChange})
        control->setEnabled(true);
    main.cboTreatment.setText("");
    main.lblCurrentHypothesis.setCaption("No Hypothesis Made");

    disease_.showScenarioTables();

    const std::vector<int> meters = disease_.initialMeters(options.chkInitToBaseRates.checked());
    for (std::size_t i = 0; i < meters.size() && i < main.hsbBelief.size(); ++i) {
        const int belief = meters[i];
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

std::vector<Hypothesis> modAppDisplay::committedHypotheses() {
    frmOrvex& main = screens_.main();
    std::vector<Hypothesis> rows;
    if (run_.episode.diagnosisCount == 0) return rows;
    const int diseases = std::min<int>(disease_.diseaseCount, main.fraHypothesis.size());
    for (int i = 0; i < diseases && main.fraHypothesis[i].visible(); ++i)
        rows.push_back({main.lblHypothesis[i].caption(), main.hsbBelief[i].value(),
                        main.lblBelief[i].caption()});
    return rows;
}

std::vector<Hypothesis> modAppDisplay::judgedHypotheses() {
    std::vector<Hypothesis> rows = committedHypotheses();
    if (!rows.empty() || !screens_.options().chkDiagnoseAll.checked()) return rows;
    // Every disease is judged from the start: without a commit, the meters as the episode's
    // start set them (the base rates, or 0) are the participant's beliefs.
    frmOrvex& main = screens_.main();
    const int diseases = std::min<int>(disease_.diseaseCount, main.hsbBelief.size());
    for (int i = 0; i < diseases; ++i) {
        const int value = main.hsbBelief[i].value();
        rows.push_back({disease_.diseaseNames.at(i), value, percentAsProbability(value)});
    }
    return rows;
}

std::vector<Hypothesis> modAppDisplay::normalizeOnScreen(const std::vector<Hypothesis>& rows) {
    // The screen goes back to the rows judged (whatever was moved on it since), then is
    // normalized as a commit would, so that "View Normalized Beliefs" shows what was scored.
    frmDiagnosis& screen = diagnosis_.diagnosisScreen();
    screen.restoreHypotheses();
    screen.normalizeBeliefs();
    std::vector<Hypothesis> normalized;
    for (std::size_t i = 0; i < rows.size() && i < screen.hsbBelief.size(); ++i) {
        const int value = screen.hsbBelief[i].value();
        normalized.push_back({rows[i].disease, value, percentAsProbability(value)});
    }
    return normalized;
}

void modAppDisplay::showTrialFeedback() {
    frmOrvex& main = screens_.main();
    frmOptions& options = screens_.options();
    const modPatient& patients = patient_;
    const PatientRecord& patient = patients.current();

    // Without a commit in this episode there is no guess: the patient's diagnosis text and the
    // guess of the last commit may belong to an earlier episode.
    BeliefInput in;
    in.diseaseNames = disease_.diseaseNames;
    in.currentDisease = patients.currentDisease;
    in.rows = judgedHypotheses();
    if (run_.episode.diagnosisCount > 0) in.guess = guessOf(in.rows, in.diseaseNames);
    in.useNormalizeScore = options.chkUseNormalize.checked();
    in.normalize = options.chkNormalize.checked();
    if (in.useNormalizeScore && !in.normalize && !in.rows.empty())
        in.normalizedRows = normalizeOnScreen(in.rows);
    const PosteriorTable& table = likely_.posteriorTable;
    const auto pattern = static_cast<std::size_t>(patients.symptomPattern);
    for (int d = 0; pattern < table.size() && d < table.diseaseCount(); ++d)
        in.posteriors.push_back(table.posterior(pattern, d));

    feedback.guess = in.guess ? patient.diagnosis : "None";
    main.lblAnswer.setCaption(disease_.diseaseNames.at(patients.currentDisease));
    feedback.guessBelief = in.guess ? percentAsProbability(in.guess->belief) : "";

    beliefs = episodeBeliefs(in);
    feedback.diseaseBelief = beliefs.trueBeliefText;
    feedback.pGuess = beliefs.guessPosteriorText;
    feedback.pDisease = beliefs.truePosteriorText;
    showAll({&main.lblDiagChance, &main.lblDiseaseChance, &main.tagDiseaseProbability},
            options.chkDiseaseProbability.checked());
    if (in.useNormalizeScore) {
        main.lblDiagNormalized.setCaption(beliefs.guessNormalizedText);
        main.lblDiseaseNormalized.setCaption(beliefs.normalizedBeliefText);
    }
    showAll({&main.lblDiagNormalized, &main.lblDiseaseNormalized, &main.tagNormalized},
            in.useNormalizeScore);
    main.cmdViewNorm.setVisible(options.chkShowNormalize.checked());

    showTreatments();
    showFeedbackTexts();

    if (options.chkFeedbackTests.checked()) {
        main.lblAllTests.setCaption(tests_.testNamesText() + lineBreak);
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

    ScoreInput scoring;
    scoring.score = run_.currentScore;
    scoring.aborted = patient.status == outcome::abortedByOptions;
    scoring.beliefText =
        in.useNormalizeScore ? beliefs.normalizedBeliefText : beliefs.trueBeliefText;
    scoring.posteriorText = beliefs.truePosteriorText;
    scoring.maxBeliefCost = options.maxBeliefCost();
    scoring.healAward = options.healAward();
    scoring.testCost = options.testCost();
    scoring.patientSaved = run_.episode.patientSaved;
    scoring.healthTenths = health_.healthTenths;
    scoring.testCount = run_.episode.testCount;
    score = scoreEpisode(scoring);
    run_.currentScore = storedScore(score.score);
    run_.lastPenalty = score.penalty;

    if (!scoring.aborted) {
        main.lstSymptoms.setHeight(listHeightAfter);
        main.fraSymptoms.setHeight(frameHeightAfter);
        // The lines start at the belief row that the penalty uses.
        const int y = in.useNormalizeScore ? 2160 : 1800;
        main.Line1.setEnd(main.Line1.x2(), y);
        main.Line2.setPoints(main.Line2.x1(), y, main.Line2.x2(), y);
        main.lblDiff.setCaption(plainNumber(*score.beliefDiff));
        main.lblPenalty.setCaption(std::to_string(score.shownPenalty));
        main.lblPrevious.setCaption(main.lblScore.caption());
        if (score.healthScore) {
            main.lblEndHealth.setCaption(main.lblHealth.caption());
            main.lblHealthScore.setCaption(std::to_string(*score.healthScore));
        }
    } else {
        // No belief difference is computed for an aborted episode; the previous episode's must
        // not stand beside this one's score.
        main.lblDiff.setCaption("");
        main.lblPenalty.setCaption("0");
        main.lblPrevious.setCaption(main.lblScore.caption());
    }
    showAll({&main.tagRemain, &main.lblEndHealth, &main.lblHealthFactor, &main.lblHealthScore},
            score.healthScore.has_value());

    if (score.testScore) {
        main.lblTestCount.setCaption(std::to_string(run_.episode.testCount));
        main.lblTestScore.setCaption(plainNumber(*score.testScore));
    }
    showAll({&main.tagTestScore, &main.lblTestCount, &main.lblTestFactor, &main.lblTestScore,
             &main.lblFirstEqual},
            score.testScore.has_value());

    main.lblDiffScore.setCaption(
        main.lblDiff.caption().empty() ? "" : fixed(leadingNumber(main.lblDiff.caption()), 2));
    main.lblPenaltyCalc.setCaption(main.lblPenalty.caption());
    main.lblScoreChange.setCaption(std::to_string(score.scoreChange));
    main.lblNewScore.setCaption(std::to_string(run_.currentScore));
    main.fraScore.setVisible(true);
    main.fraFeedback.setVisible(true);
}

// The comparison names only what this episode prescribed: the last prescription of an earlier
// episode (or treatment 0 before any) is no treatment of this patient.
void modAppDisplay::showTreatments() {
    frmOrvex& main = screens_.main();
    frmOptions& options = screens_.options();
    const std::vector<Treatment>& treatments = treatments_.treatments;
    const auto d = static_cast<std::size_t>(patient_.currentDisease);
    auto chance = [&](int t, bool hurt) -> std::string {
        if (t < 0 || t >= static_cast<int>(treatments.size())) return "";
        const std::vector<std::int16_t>& chances = hurt ? treatments[t].hurt : treatments[t].help;
        return percentAsProbability(d < chances.size() ? chances[d] : 0);
    };
    auto name = [&](int t) -> std::string {
        return t >= 0 && t < static_cast<int>(treatments.size()) ? treatments[t].name : "";
    };
    const int yours = run_.episode.treatmentCount > 0 ? treatments_.lastTreatment : -1;
    const int best = patient_.hasPatient() ? patient_.current().bestTreatmentIndex
                                           : findBestTreatment(treatments, patient_.currentDisease);

    main.tagTreatment.setCaption(options.chkOneTreatment.checked() ? "Treatment:"
                                                                   : "Last Treatment:");
    feedback.lastTreatment = name(yours);
    // Set also while hidden: the trial record takes it as the patient's correct treatment.
    feedback.correctTreatment = name(best);
    main.lblBestTreatment.setVisible(options.chkBestTreatment.checked());
    feedback.pLastHeal = chance(yours, false);
    feedback.pCorrectHeal = chance(best, false);
    if (options.chkRisk.checked()) {
        feedback.pLastHarm = chance(yours, true);
        feedback.pCorrectHarm = chance(best, true);
    }
    showAll({&main.lblYourHurt, &main.lblActualHurt, &main.tagTreatmentHurt},
            options.chkRisk.checked());
}

void modAppDisplay::showFeedbackTexts() {
    frmOrvex& main = screens_.main();
    main.lblFinalDiagnosis.setCaption(feedback.guess);
    main.lblDiagnosisBelief.setCaption(feedback.guessBelief);
    main.lblDiseaseBelief.setCaption(feedback.diseaseBelief);
    main.lblDiagChance.setCaption(feedback.pGuess);
    main.lblDiseaseChance.setCaption(feedback.pDisease);
    main.lblYourTreatment.setCaption(feedback.lastTreatment);
    main.lblBestTreatment.setCaption(feedback.correctTreatment);
    main.lblYourHeal.setCaption(feedback.pLastHeal);
    main.lblActualHeal.setCaption(feedback.pCorrectHeal);
    main.lblYourHurt.setCaption(feedback.pLastHarm);
    main.lblActualHurt.setCaption(feedback.pCorrectHarm);
}

void modAppDisplay::cmdViewNorm_Click() { diagnosis_.viewDiagnosisScreen(); }

}  // namespace orvex
