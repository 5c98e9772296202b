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
    form->cmdTests.onClick = [this] { commitDiagnosis(1); };
    form->cmdDiagnose.onClick = [this] { commitDiagnosis(2); };
    form->cmdCancel.onClick = [this] { cmdCancel_Click(); };
    std::vector<int> baseRates;
    if (run_.settingIndex >= 0 &&
        run_.settingIndex < static_cast<int>(disease_.baseRateRows.size()))
        for (std::int16_t rate : disease_.currentBaseRates().rates) baseRates.push_back(rate);
    form->setUp(disease_.diseaseNames, baseRates);
    return form;
}

bool modDiagnosis::episodeEnded() { return mainPanels(screens_).cmdNextPatient.visible(); }

void modDiagnosis::setTimers(bool enabled) {
    const StatusDisplay status = statusDisplay(screens_);
    status.tmrClock.setEnabled(enabled);
    status.tmrHealth.setEnabled(enabled);
    healthMonitor(screens_).tmrHealthMonitor.setEnabled(enabled);
}

void modDiagnosis::makeDiagnosis() {
    if (screens_.options().chkStopTime.checked()) setTimers(false);
    mainPanels(screens_).tabOrvex.setTab(1);
    frmDiagnosis& form = screen_.diagnosisScreen();
    run_.host.showModal(form);
}

void modDiagnosis::forceDiagnosis() {
    frmDiagnosis& form = screen_.diagnosisScreen();
    form.cmdCancel.setVisible(false);
    if (!form.visible()) makeDiagnosis();
}

void modDiagnosis::commitDiagnosis(int mode) {
    frmDiagnosis& form = screen_.diagnosisScreen();
    if (episodeEnded()) {
        form.hide();
        return;
    }
    if (!form.validateHypotheses(form.hypothesisCount - 1)) return;
    frmOptions& options = screens_.options();
    const HypothesisPanel panel = hypothesisPanel(screens_);
    if (options.chkNormalize.checked()) form.normalizeBeliefs();
    form.snapshotHypotheses();

    std::vector<std::string> texts;
    std::vector<int> beliefs;
    for (int i = 0; i < form.hypothesisCount; ++i) {
        texts.push_back(form.cboHypothesis[i].text());
        beliefs.push_back(form.hsbBelief[i].value());
    }
    const DiagnosisSummary summary = summarizeDiagnosis(texts, beliefs);
    diagnosisSummary = summary.text;
    guessRow = static_cast<std::int16_t>(summary.guessRow);
    for (int i = 0; i < form.hypothesisCount; ++i) {
        panel.lblHypothesis[i].setCaption(texts[i]);
        panel.hsbBelief[i].setValue(beliefs[i]);
        panel.lblBelief[i].setCaption(form.lblBelief[i].caption());
        panel.fraHypothesis[i].setVisible(true);
    }
    if (!options.chkDiagnoseAll.checked()) form.cboHypothesis[form.hypothesisCount - 1].setFocus();
    form.lblError.setCaption("");
    patient_.current().diagnosis = diagnosisSummary;
    const auto& names = disease_.diseaseNames;
    const auto named = std::find(names.begin(), names.end(), texts[guessRow]);
    guessDisease = static_cast<std::int16_t>(named - names.begin());
    guessBelief = static_cast<std::int16_t>(summary.highest);
    recordHypothesisState();

    panel.lblCurrentHypothesis.setCaption(diagnosisSummary);
    for (int j = form.hypothesisCount; j < form.diseaseCount() && j < maxDiseases; ++j)
        panel.fraHypothesis[j].setVisible(false);
    if (options.chkTreatments.checked()) {
        treatmentPanel(screens_).fraTreatment.setVisible(true);
    } else {
        const std::string& actual = names.at(patient_.currentDisease);
        const bool right = actual == texts[guessRow];
        patient_.setOutcome(right ? outcome::diagnosedRight : outcome::diagnosedWrong);
        ending_.endPatient();
        run_.host.message(right ? "Diagnosis was correct" : "Diagnosis was incorrect", "Results");
    }
    mainPanels(screens_).tabOrvex.setTab(mode);
    if (options.chkStopTime.checked() && run_.episode.running) setTimers(true);
    form.hide();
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

void modDiagnosis::recordHypothesisState() {
    frmDiagnosis& form = screen_.diagnosisScreen();
    EpisodeState& episode = run_.episode;
    ++episode.diagnosisCount;
    episode.diagnosisStateId =
        diagnosisStateKey(run_.currentSubject, run_.trialNumber, episode.diagnosisCount);
    const std::string eventKey = record_.recordEvent(
        "Diagnose", episode.diagnosisCount, "HypothesisPosition" + padded(guessRow + 1, 2), false);
    recordHypotheses(eventKey);
    db::TableUse rs(run_.database, "dataHypothesisState", false, "Recording Hypothesis State");
    rs->addNew();
    for (int i = 0; i < form.hypothesisCount; ++i)
        rs->setField("H" + std::to_string(i + 1), form.hsbBelief[i].value());
    rs->setField("StateID", episode.diagnosisStateId);
    rs->setField("Subject", run_.currentSubject);
    rs->setField("Trial", run_.trialNumber);
    rs->update();
}

void modDiagnosis::recordHypotheses(const std::string& eventKey) {
    frmDiagnosis& form = screen_.diagnosisScreen();
    db::TableUse rs(run_.database, "dataHypotheses", false, "Recording Hypothesis");
    for (int i = 0; i < form.hypothesisCount; ++i) {
        rs->addNew();
        rs->setField("EventID", eventKey);
        rs->setField("Subject", run_.currentSubject);
        rs->setField("Trial", run_.trialNumber);
        rs->setField("Number", run_.episode.diagnosisCount);
        rs->setField("Order", i + 1);
        rs->setField("Total", form.hypothesisCount);
        rs->setField("Guess", form.cboHypothesis[i].text());
        rs->setField("Belief", form.hsbBelief[i].value());
        rs->update();
    }
}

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
