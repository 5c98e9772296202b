/*
 * Carries a participant's diagnosis from the modal screen to the rest of the run. commitDiagnosis
 * reads the screen's rows once, mirrors them on the main panel, stores the guess, writes the
 * records, and then opens the treatments or judges and ends the patient. The panel is plain state
 * in `panel`: startHypotheses, showCommit and closeHypotheses change it and then redraw it through
 * showHypothesisPanel. The episode's diagnosis count numbers the commits and links their state,
 * event and hypothesis records, so it goes up before these are written.
 */
#include "diagnosis/modDiagnosis.h"

#include <algorithm>
#include <vector>

#include "core/convert.h"
#include "database/table_use.h"
#include "diagnosis/beliefs.h"
#include "run/limits.h"
#include "run/outcomes.h"
#include "screens/frmOptions.h"
#include "screens/main_groups.h"

namespace orvex {

std::unique_ptr<frmDiagnosis> modDiagnosis::createScreen() {
    frmOptions& options = screens_.options();
    auto form = std::make_unique<frmDiagnosis>(options);
    // The handlers capture this, so this object must outlive the form. The number handed to
    // commitDiagnosis is also the tab of the main panel that it selects at its end.
    form->cmdTests.onClick = [this] { commitDiagnosis(1); };
    form->cmdDiagnose.onClick = [this] { commitDiagnosis(2); };
    form->cmdCancel.onClick = [this] { cmdCancel_Click(); };
    std::vector<int> baseRates;
    // Without a valid setting the rates stay empty and currentBaseRates is not called.
    if (run_.settingIndex >= 0 &&
        run_.settingIndex < static_cast<int>(disease_.baseRateRows.size()))
        for (std::int16_t rate : disease_.currentBaseRates().rates) baseRates.push_back(rate);
    form->setUp(disease_.diseaseNames, baseRates);
    return form;
}

void modDiagnosis::startHypotheses(const std::vector<int>& meters) {
    for (std::size_t i = 0; i < meters.size() && i < panel.rows.size(); ++i)
        panel.rows[i] = {"", meters[i], padded(meters[i], 2) + "%", false};
    panel.current = "No Hypothesis Made";
    panel.changeOffered = true;
    showHypothesisPanel();
}

void modDiagnosis::showCommit(const std::vector<PanelHypothesis>& rows,
                              const std::string& summary) {
    // A row past the committed ones is only hidden and keeps its old disease and belief. When a
    // commit of two rows follows one of three, the third keeps its text with shown false, so a
    // reader must test shown.
    for (std::size_t i = 0; i < panel.rows.size(); ++i) {
        if (i < rows.size())
            panel.rows[i] = {rows[i].disease, rows[i].belief, rows[i].beliefText, true};
        else
            panel.rows[i].shown = false;
    }
    panel.current = summary;
    showHypothesisPanel();
}

void modDiagnosis::closeHypotheses() {
    panel.changeOffered = false;
    showHypothesisPanel();
}

std::vector<Hypothesis> modDiagnosis::committedHypotheses() const {
    std::vector<Hypothesis> rows;
    // Before a commit the panel can still hold its first state, whose row 0 is shown without a
    // disease; the count keeps that row out.
    if (run_.episode.diagnosisCount == 0) return rows;
    const int diseases = std::min<int>(disease_.diseaseCount, maxDiseases);
    // Stopping at the first hidden row is enough, because showCommit fills the shown rows from 0
    // without gaps.
    for (int i = 0; i < diseases && panel.rows[i].shown; ++i)
        rows.push_back({panel.rows[i].disease, panel.rows[i].belief, panel.rows[i].beliefText});
    return rows;
}

void modDiagnosis::showHypothesisPanel() {
    const HypothesisPanel window = hypothesisPanel(screens_);
    for (int i = 0; i < maxDiseases; ++i) {
        const PanelHypothesis& row = panel.rows[i];
        window.lblHypothesis[i].setCaption(row.disease);
        window.hsbBelief[i].setValue(row.belief);
        window.lblBelief[i].setCaption(row.beliefText);
        window.fraHypothesis[i].setVisible(row.shown);
    }
    window.lblCurrentHypothesis.setCaption(panel.current);
    window.cmdChange.setEnabled(panel.changeOffered);
}

bool modDiagnosis::episodeEnded() { return mainPanels(screens_).cmdNextPatient.visible(); }

void modDiagnosis::setTimers(bool enabled) {
    const StatusDisplay status = statusDisplay(screens_);
    status.tmrClock.setEnabled(enabled);
    status.tmrHealth.setEnabled(enabled);
    healthMonitor(screens_).tmrHealthMonitor.setEnabled(enabled);
}

void modDiagnosis::makeDiagnosis() {
    // Stopped before the screen opens; commitDiagnosis or cmdCancel_Click starts the timers again
    // under the same option.
    if (screens_.options().chkStopTime.checked()) setTimers(false);
    mainPanels(screens_).tabOrvex.setTab(1);
    frmDiagnosis& form = screen_.diagnosisScreen();
    run_.host.showModal(form);
}

void modDiagnosis::forceDiagnosis() {
    frmDiagnosis& form = screen_.diagnosisScreen();
    form.cmdCancel.setVisible(false);
    // A screen that is already up only loses its Cancel button; it is not opened a second time.
    if (!form.visible()) makeDiagnosis();
}

void modDiagnosis::commitDiagnosis(int mode) {
    frmDiagnosis& form = screen_.diagnosisScreen();
    if (episodeEnded()) {
        form.hide();
        return;
    }
    // A refusal returns before anything is mirrored, stored or recorded. The argument is the index
    // of the last row in use: 2 for three hypotheses.
    if (!form.validateHypotheses(form.hypothesisCount - 1)) return;
    frmOptions& options = screens_.options();
    // Normalizing comes before the snapshot and the read below, so the panel, the records and the
    // guess all take the adjusted beliefs.
    if (options.chkNormalize.checked()) form.normalizeBeliefs();
    form.snapshotHypotheses();

    // The one read of the participant's input: the rows as the screen holds them at the commit,
    // which the panel, the records and the score all take.
    std::vector<PanelHypothesis> committed;
    std::vector<std::string> texts;
    std::vector<int> beliefs;
    for (int i = 0; i < form.hypothesisCount; ++i) {
        committed.push_back({form.cboHypothesis[i].text(), form.hsbBelief[i].value(),
                             form.lblBelief[i].caption(), true});
        texts.push_back(committed.back().disease);
        beliefs.push_back(committed.back().belief);
    }
    const DiagnosisSummary summary = summarizeDiagnosis(texts, beliefs);
    diagnosisSummary = summary.text;
    // Must be set before recordHypothesisState, which puts guessRow + 1 into the event: row 0 is
    // recorded as position 1.
    guessRow = static_cast<std::int16_t>(summary.guessRow);
    showCommit(committed, diagnosisSummary);
    if (!options.chkDiagnoseAll.checked()) form.cboHypothesis[form.hypothesisCount - 1].setFocus();
    form.lblError.setCaption("");
    patient_.current().diagnosis = diagnosisSummary;
    const auto& names = disease_.diseaseNames;
    const auto named = std::find(names.begin(), names.end(), texts[guessRow]);
    guessDisease = static_cast<std::int16_t>(named - names.begin());
    guessBelief = static_cast<std::int16_t>(summary.highest);
    // Runs before the branch below, so opening the treatments or ending the patient already finds
    // this commit counted and recorded.
    recordHypothesisState(committed);

    if (options.chkTreatments.checked()) {
        treatments_.openTreatments();
    } else {
        const std::string& actual = names.at(patient_.currentDisease);
        const bool right = actual == texts[guessRow];
        // The outcome is in place before endPatient runs, and the participant is told the result
        // only after that.
        patient_.setOutcome(right ? outcome::diagnosedRight : outcome::diagnosedWrong);
        ending_.endPatient();
        run_.host.message(right ? "Diagnosis was correct" : "Diagnosis was incorrect", "Results");
    }
    mainPanels(screens_).tabOrvex.setTab(mode);
    // The running flag is read after the branch above, so an episode that has stopped by now does
    // not get its timers back.
    if (options.chkStopTime.checked() && run_.episode.running) setTimers(true);
    form.hide();
    // Undoes the hiding by forceDiagnosis, so that the next diagnosis can be cancelled again.
    form.cmdCancel.setVisible(true);
    form.cmdTests.setVisible(true);
}

void modDiagnosis::cmdCancel_Click() {
    frmDiagnosis& form = screen_.diagnosisScreen();
    if (!episodeEnded()) {
        form.restoreHypotheses();
        if (!screens_.options().chkDiagnoseAll.checked())
            form.cboHypothesis[form.hypothesisCount - 1].setFocus();
        form.lblError.setCaption("");
        if (screens_.options().chkStopTime.checked()) setTimers(true);
    }
    form.hide();
}

void modDiagnosis::recordHypothesisState(const std::vector<PanelHypothesis>& committed) {
    EpisodeState& episode = run_.episode;
    // Counted up first, so the first commit is number 1 and shares no number with the initial
    // state. The state key, the event and the hypothesis rows all use the new value.
    ++episode.diagnosisCount;
    episode.diagnosisStateId =
        diagnosisStateKey(run_.currentSubject, run_.trialNumber, episode.diagnosisCount);
    const std::string eventKey = record_.recordEvent(
        "Diagnose", episode.diagnosisCount, "HypothesisPosition" + padded(guessRow + 1, 2), false);
    recordHypotheses(eventKey, committed);
    db::TableUse rs(run_.database, "dataHypothesisState", false, "Recording Hypothesis State");
    rs->addNew();
    // The column number is the row's place in the commit: three hypotheses set H1 to H3, and the
    // further columns are not set here.
    for (std::size_t i = 0; i < committed.size(); ++i)
        rs->setField("H" + std::to_string(i + 1), committed[i].belief);
    rs->setField("StateID", episode.diagnosisStateId);
    rs->setField("Subject", run_.currentSubject);
    rs->setField("Trial", run_.trialNumber);
    rs->update();
}

void modDiagnosis::recordHypotheses(const std::string& eventKey,
                                    const std::vector<PanelHypothesis>& committed) {
    db::TableUse rs(run_.database, "dataHypotheses", false, "Recording Hypothesis");
    const int total = static_cast<int>(committed.size());
    for (int i = 0; i < total; ++i) {
        rs->addNew();
        rs->setField("EventID", eventKey);
        rs->setField("Subject", run_.currentSubject);
        rs->setField("Trial", run_.trialNumber);
        rs->setField("Number", run_.episode.diagnosisCount);
        rs->setField("Order", i + 1);
        rs->setField("Total", total);
        rs->setField("Guess", committed[i].disease);
        rs->setField("Belief", committed[i].belief);
        rs->update();
    }
}

// Uses the state key the episode already holds and counts nothing up, so the key must be set
// before this is called.
void modDiagnosis::recordInitialHypothesisState() {
    db::TableUse rs(run_.database, "dataHypothesisState", false,
                    "Saving initial diagnosis state id");
    rs->addNew();
    rs->setField("StateID", run_.episode.diagnosisStateId);
    rs->setField("Subject", run_.currentSubject);
    rs->setField("Trial", run_.trialNumber);
    const std::vector<int> meters =
        disease_.initialMeters(screens_.options().chkInitToBaseRates.checked());
    for (std::size_t i = 0; i < meters.size() && i < maxDiseases; ++i)
        rs->setField("H" + std::to_string(i + 1), meters[i]);
    rs->update();
}

}  // namespace orvex
