#include "scoring/modAppDisplay.h"

#include <algorithm>

#include "core/convert.h"
#include "diagnosis/beliefs.h"
#include "diagnosis/frmDiagnosis.h"
#include "run/outcomes.h"
#include "screens/frmOptions.h"
#include "screens/main_groups.h"
#include "simulation/test_rows.h"

namespace orvex {

namespace {
// Heights of the symptoms list and its frame (twips): tall while a patient is treated, short
// beside the feedback.
constexpr int listHeightDuring = 5130, frameHeightDuring = 6375;
constexpr int listHeightAfter = 2400, frameHeightAfter = 3615;
const std::string lineBreak = "\r\n";

// The parts of the main window the display works on.
struct Window {
    explicit Window(Screens& screens)
        : panels(mainPanels(screens)), status(statusDisplay(screens)),
          monitor(healthMonitor(screens)), rows(testRows(screens)), notes(symptomNotes(screens)),
          panel(feedbackPanel(screens)), score(scoreFrame(screens)) {}
    MainPanels panels;
    StatusDisplay status;
    HealthMonitor monitor;
    TestRows rows;
    SymptomNotes notes;
    FeedbackPanel panel;
    ScoreFrame score;
};

void showAll(std::initializer_list<ui::Control*> controls, bool visible) {
    for (ui::Control* control : controls) control->setVisible(visible);
}
}  // namespace

void modAppDisplay::preparePatientScreen() {
    const Window w(screens_);
    frmOptions& options = screens_.options();
    w.panels.tabOrvex.setTab(0);
    showScore();
    w.status.tmrClock.setEnabled(true);
    w.notes.txtReasoning.setText("");
    // A passage highlighted in the previous patient's description would otherwise stand at the
    // same place in this one's, and "Add Symptom" would note that fragment.
    w.notes.txtIntro.setSelection(0, 0);

    // The test rows are the tests' own, readied when the patient's tests were set up.
    takeEpisodeInput(true);
    treatments_.startTreatments(options.chkTreatmentTable.checked());

    disease_.showScenarioTables();

    hypotheses_.startHypotheses(disease_.initialMeters(options.chkInitToBaseRates.checked()));

    w.panel.fraFeedback.setVisible(false);

    // The score formula as the options read now.
    const std::string& beliefCost = options.txtBeliefCost.text();
    w.score.lblHealthFactor.setCaption("x " + options.txtHealAward.text() + " =");
    w.score.lblTestFactor.setCaption("x -" + options.txtTestCost.text());
    w.score.tagPenaltyCalc.setCaption(beliefCost + " - [" + beliefCost + " * (1- diff) \xC2\xB2]");

    w.score.fraScore.setVisible(false);
    w.panels.cmdNextPatient.setVisible(false);
    w.notes.lstSymptoms.setHeight(listHeightDuring);
    w.panels.fraSymptoms.setHeight(frameHeightDuring);
    w.panels.window.setCaption("Medical Task with Doctor " + run_.currentSubject +
                               " on Patient ID #" + std::to_string(run_.trialNumber));
}

std::vector<Hypothesis> modAppDisplay::judgedHypotheses() {
    std::vector<Hypothesis> rows = hypotheses_.committedHypotheses();
    if (!rows.empty() || !screens_.options().chkDiagnoseAll.checked()) return rows;
    // Every disease is judged from the start: without a commit, the meters as the episode's
    // start set them (the base rates, or 0) are the participant's beliefs.
    const auto& panel = hypotheses_.panel.rows;
    const int diseases = std::min<int>(disease_.diseaseCount, panel.size());
    for (int i = 0; i < diseases; ++i) {
        const int value = panel[i].belief;
        rows.push_back({disease_.diseaseNames.at(i), value, percentAsProbability(value)});
    }
    return rows;
}

// Moves the meters of the diagnosis screen as a side effect. Names come from the given rows and
// values from the screen, matched by position, so both must list the hypotheses in the same order.
std::vector<Hypothesis> modAppDisplay::normalizeOnScreen(const std::vector<Hypothesis>& rows) {
    // The screen goes back to the rows judged (whatever was moved on it since), then is
    // normalized as a commit would, so that "View Normalized Beliefs" shows what was scored.
    frmDiagnosis& screen = diagnosis_.diagnosisScreen();
    screen.restoreHypotheses();
    screen.normalizeBeliefs();
    std::vector<Hypothesis> normalized;
    // If the screen has fewer meters than there are rows, the result is shorter than the input,
    // and episodeBeliefs then keeps the rows as they were.
    for (std::size_t i = 0; i < rows.size() && i < screen.hsbBelief.size(); ++i) {
        const int value = screen.hsbBelief[i].value();
        normalized.push_back({rows[i].disease, value, percentAsProbability(value)});
    }
    return normalized;
}

void modAppDisplay::showTrialFeedback() {
    const Window w(screens_);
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
    w.panel.lblAnswer.setCaption(disease_.diseaseNames.at(patients.currentDisease));
    feedback.guessBelief = in.guess ? percentAsProbability(in.guess->belief) : "";

    beliefs = episodeBeliefs(in);
    feedback.diseaseBelief = beliefs.trueBeliefText;
    feedback.pGuess = beliefs.guessPosteriorText;
    feedback.pDisease = beliefs.truePosteriorText;
    showAll({&w.panel.lblDiagChance, &w.panel.lblDiseaseChance, &w.panel.tagDiseaseProbability},
            options.chkDiseaseProbability.checked());
    if (in.useNormalizeScore) {
        w.panel.lblDiagNormalized.setCaption(beliefs.guessNormalizedText);
        w.panel.lblDiseaseNormalized.setCaption(beliefs.normalizedBeliefText);
    }
    showAll({&w.panel.lblDiagNormalized, &w.panel.lblDiseaseNormalized, &w.panel.tagNormalized},
            in.useNormalizeScore);
    w.score.cmdViewNorm.setVisible(options.chkShowNormalize.checked());

    showTreatments();
    showFeedbackTexts();

    if (options.chkFeedbackTests.checked()) {
        w.panel.lblAllTests.setCaption(tests_.testNamesText() + lineBreak);
        std::string results = lineBreak;
        for (int i = 0; i < disease_.symptomRowCount; ++i)
            results += patients.patientSymptoms.at(i).state + lineBreak;
        w.panel.lblTestResults.setCaption(results);
    }
    showAll({&w.panel.lblTestResults, &w.panel.tagTestResults, &w.panel.lblAllTests},
            options.chkFeedbackTests.checked());
    if (options.chkFeedbackSymptom.checked())
        w.panel.lblEndSvD.setCaption(disease_.symptomDiseaseSummary());
    showAll({&w.panel.lblEndSvD, &w.panel.lblSymptomology}, options.chkFeedbackSymptom.checked());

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

    // No belief difference is computed for an aborted episode; the previous episode's must not
    // stand beside this one's score.
    const std::string diffText = scoring.aborted ? "" : plainNumber(*score.beliefDiff);
    const std::string penaltyText = std::to_string(score.shownPenalty);
    w.panel.lblDiff.setCaption(diffText);
    w.panel.lblPenalty.setCaption(penaltyText);
    if (!scoring.aborted) {
        w.notes.lstSymptoms.setHeight(listHeightAfter);
        w.panels.fraSymptoms.setHeight(frameHeightAfter);
        // The lines start at the belief row that the penalty uses.
        const int y = in.useNormalizeScore ? 2160 : 1800;
        w.panel.Line1.setEnd(w.panel.Line1.x2(), y);
        w.panel.Line2.setPoints(w.panel.Line2.x1(), y, w.panel.Line2.x2(), y);
        w.score.lblPrevious.setCaption(w.status.lblScore.caption());
        if (score.healthScore) {
            w.score.lblEndHealth.setCaption(w.status.lblHealth.caption());
            w.score.lblHealthScore.setCaption(std::to_string(*score.healthScore));
        }
    } else {
        w.score.lblPrevious.setCaption(w.status.lblScore.caption());
    }
    showAll({&w.score.tagRemain, &w.score.lblEndHealth, &w.score.lblHealthFactor,
             &w.score.lblHealthScore},
            score.healthScore.has_value());

    if (score.testScore) {
        w.score.lblTestCount.setCaption(std::to_string(run_.episode.testCount));
        w.score.lblTestScore.setCaption(plainNumber(*score.testScore));
    }
    showAll({&w.score.tagTestScore, &w.score.lblTestCount, &w.score.lblTestFactor,
             &w.score.lblTestScore, &w.score.lblFirstEqual},
            score.testScore.has_value());

    w.score.lblDiffScore.setCaption(diffText.empty() ? "" : fixed(leadingNumber(diffText), 2));
    w.score.lblPenaltyCalc.setCaption(penaltyText);
    w.score.lblScoreChange.setCaption(std::to_string(score.scoreChange));
    w.score.lblNewScore.setCaption(std::to_string(run_.currentScore));
    w.score.fraScore.setVisible(true);
    w.panel.fraFeedback.setVisible(true);
}

// The comparison names only what this episode prescribed: the last prescription of an earlier
// episode (or treatment 0 before any) is no treatment of this patient.
void modAppDisplay::showTreatments() {
    const Window w(screens_);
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

    w.panel.tagTreatment.setCaption(options.chkOneTreatment.checked() ? "Treatment:"
                                                                      : "Last Treatment:");
    feedback.lastTreatment = name(yours);
    // Set also while hidden: the trial record takes it as the patient's correct treatment.
    feedback.correctTreatment = name(best);
    w.panel.lblBestTreatment.setVisible(options.chkBestTreatment.checked());
    feedback.pLastHeal = chance(yours, false);
    feedback.pCorrectHeal = chance(best, false);
    if (options.chkRisk.checked()) {
        feedback.pLastHarm = chance(yours, true);
        feedback.pCorrectHarm = chance(best, true);
    }
    showAll({&w.panel.lblYourHurt, &w.panel.lblActualHurt, &w.panel.tagTreatmentHurt},
            options.chkRisk.checked());
}

void modAppDisplay::showFeedbackTexts() {
    const Window w(screens_);
    w.panel.lblFinalDiagnosis.setCaption(feedback.guess);
    w.panel.lblDiagnosisBelief.setCaption(feedback.guessBelief);
    w.panel.lblDiseaseBelief.setCaption(feedback.diseaseBelief);
    w.panel.lblDiagChance.setCaption(feedback.pGuess);
    w.panel.lblDiseaseChance.setCaption(feedback.pDisease);
    w.panel.lblYourTreatment.setCaption(feedback.lastTreatment);
    w.panel.lblBestTreatment.setCaption(feedback.correctTreatment);
    w.panel.lblYourHeal.setCaption(feedback.pLastHeal);
    w.panel.lblActualHeal.setCaption(feedback.pCorrectHeal);
    w.panel.lblYourHurt.setCaption(feedback.pLastHarm);
    w.panel.lblActualHurt.setCaption(feedback.pCorrectHarm);
}

void modAppDisplay::takeEpisodeInput(bool running) {
    const Window w(screens_);
    for (ui::Control* control : std::initializer_list<ui::Control*>{
             &w.rows.cmdDiagnosis, &w.notes.cmdEvidence, &w.notes.cmdNoteSymptom,
             &w.notes.cmdRemove, &w.monitor.tmrHealthMonitor})
        control->setEnabled(running);
}

void modAppDisplay::showScore() {
    statusDisplay(screens_).lblScore.setCaption(std::to_string(run_.currentScore));
}

// Normalizes nothing itself: where the score needed normalized rows, showTrialFeedback has already
// put them on that screen.
void modAppDisplay::cmdViewNorm_Click() { diagnosis_.viewDiagnosisScreen(); }

}  // namespace orvex
