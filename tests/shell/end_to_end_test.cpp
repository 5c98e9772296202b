// The whole experiment end to end with no display, one test per ending: a participant logs in
// to the Clinic with treatments, the Clinic in one-treatment mode or the Emergency without
// treatments, and scripted episodes reach the ending in each way that differs in what it
// records. Afterwards every dataTrial row is checked field by field by the shared checker
// (tests/support/trial_check.h) against the stored scenario tables and the recorded event and
// detail rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "diagnosis/frmDiagnosis.h"
#include "shell/episode_run.h"
#include "support/trial_check.h"

namespace orvex {
namespace {

using testing::EpisodeRun;
using testing::ScenarioTables;
using testing::ScriptedEpisode;

struct EndToEnd : ::testing::Test, EpisodeRun {
    std::vector<ScriptedEpisode> script;
    std::string setting = "Clinic";
    std::int64_t initialScore = 0;

    frmDiagnosis& screen() { return app().diagnosisScreen(); }
    const std::vector<std::string>& names() { return app().model.disease.diseaseNames; }
    int actual() { return app().model.patient.currentDisease; }
    std::string actualName() { return names().at(actual()); }
    std::string otherName(int step = 1) { return names().at((actual() + step) % names().size()); }

    // The next draw of a patient hits one not yet presented in this cycle, so no presentation
    // runs out of draws.
    void seedForUntreated() {
        const auto& patients = app().model.patient.patients;
        std::vector<bool> open;
        bool any = false;
        for (const auto& p : patients) {
            open.push_back(p.status == "Untreated");
            any = any || open.back();
        }
        if (!any) return;
        for (std::uint64_t seed = 1;; ++seed) {
            Random probe(seed * 7919);
            if (open[static_cast<std::size_t>(probe.uniform() * patients.size())]) {
                t.random.seed(seed * 7919);
                return;
            }
        }
    }

    void begin() {
        ASSERT_TRUE(app().run.episode.running);
        std::string pattern;
        for (const auto& s : app().model.patient.patientSymptoms)
            pattern += s.state == "Present" ? "1" : "0";
        script.push_back({ScenarioTables::read(t, "jo", setting), setting, "", patient().name,
                          patient().disease, pattern, options().chkRisk.checked()});
        ASSERT_EQ(app().run.trialNumber, static_cast<int>(script.size()));
    }
    void next() {
        seedForUntreated();
        main().cmdNextPatient.click();
        begin();
    }
    // A login of "jo" to the scenario, the first or a later one, up to its first episode.
    void login(const std::string& scenario) {
        setting = scenario;
        if (script.empty())
            initialScore = t.rows("SELECT * FROM [tblAppDefault] WHERE [Setting] = ?", {scenario})
                               .at(0)
                               .at("InitScore")
                               .integer();
        t.app = std::make_unique<App>(t.host, *t.database, t.random, t.folder);
        t.scriptLogin("jo", scenario);
        app().startup.load();
        begin();
    }
    // The demo's Clinic as it is: treatments with risk, tests at 25, penalty up to 50.
    void clinic() {
        login("Clinic");
        ASSERT_TRUE(options().chkRisk.checked());
    }
    // The Clinic in one-treatment mode; Inhaler always heals, Antivirals never.
    void oneTreatmentClinic() {
        setOptions("[TreatmentProperty] = 1");
        t.execute(
            "UPDATE [tblTreatments] SET [D1+] = 100, [D2+] = 100, [D3+] = 100, [D4+] = 100 "
            "WHERE [Setting] = 'Clinic' AND [Type] = 'Inhaler'");
        t.execute(
            "UPDATE [tblTreatments] SET [D1+] = 0, [D2+] = 0, [D3+] = 0, [D4+] = 0 "
            "WHERE [Setting] = 'Clinic' AND [Type] = 'Antivirals'");
        login("Clinic");
        ASSERT_TRUE(options().chkOneTreatment.checked());
    }
    // The Emergency, without treatments, yoked and normalized meters: every commit ends the
    // episode, and raising the second row to v leaves 100 - v to the first.
    void emergency() {
        t.execute(
            "UPDATE [tblAppDefault] SET [ShowOptions] = 0, [DiagnoseAfterTests] = 0 "
            "WHERE [Setting] = 'Emergency'");
        login("Emergency");
    }
    // Every trial row against the records.
    void checkRows() { testing::expectTrialRows(t, "jo", script, initialScore); }
    void finished(const std::string& result) {
        ASSERT_FALSE(app().run.episode.running) << result;
        ASSERT_EQ(patient().status, result);
        script.back().result = result;
        // The answer shown on the feedback is the disease drawn at the start.
        if (result != "Aborted by Options") {
            EXPECT_EQ(main().lblAnswer.caption(), script.back().disease);
        }
    }

    static void pick(frmDiagnosis& form, int row, const std::string& name) {
        const auto& items = form.cboHypothesis[row].items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == name) return form.cboHypothesis[row].chooseItem(static_cast<int>(i));
        FAIL() << name << " is not offered in row " << row;
    }
    // Commits hypotheses through the real screen: a fresh screen gets the rows and meters given;
    // an open one keeps its rows and gets the meters. `finish` leaves by the Diagnose button.
    void commit(const std::vector<std::pair<std::string, int>>& rows, bool finish) {
        t.host.onModal("frmDiagnosis", [&](ui::Form& f) {
            auto& form = static_cast<frmDiagnosis&>(f);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const int row = static_cast<int>(i);
                if (row >= form.hypothesisCount) form.cmdAdd[row - 1].click();
                if (form.cboHypothesis[row].enabled() &&
                    form.cboHypothesis[row].text() != rows[i].first)
                    pick(form, row, rows[i].first);
                form.hsbBelief[row].setValue(rows[i].second);
            }
            (finish ? form.cmdDiagnose : form.cmdTests).click();
        });
        main().cmdDiagnosis.click();
    }
    void orderTest(int row) {
        main().optTest[row].click();
        main().cmdIssue.click();
    }
    void prescribe(int treatment) {
        main().cboTreatment.chooseItem(treatment);
        main().cmdPrescribe.click();
    }
    // The health tick meets a patient just short of a bound, as the health tests force it.
    void healthTick(int tenths, int digit) {
        app().model.health.healthTenths = static_cast<std::int16_t>(tenths);
        testing::seedForDigit(t.random, digit);
        main().tmrHealth.fire();
    }
    void saved() {
        healthTick(998, 9);
        finished("Saved");
    }
    void dead() {
        healthTick(3, 0);
        finished("Dead");
    }
    void timeEnd() {
        for (int i = 0; i < 5000 && app().run.episode.running; ++i) main().tmrClock.fire();
        finished("Time End");
    }
    // The moderator's key on Remove, answered Yes; the options come up and start the next patient.
    void abortByOptions() {
        seedForUntreated();
        t.host.answers.push_back(ui::Answer::Yes);
        t.host.onModal("frmOptions", [this](ui::Form&) { options().cmdStart.click(); });
        const std::size_t before = script.size();
        main().cmdRemove.keyPress('o');
        ASSERT_EQ(trials().size(), before + 1);
        ASSERT_EQ(trials().at(before - 1).at("Result").text(), "Aborted by Options");
        script.back().result = "Aborted by Options";
        begin();
    }
};

TEST_F(EndToEnd, Saved) {
    clinic();
    // Two tests ordered one right after the other, a commit that leans to the actual disease,
    // recovery.
    orderTest(0);
    orderTest(3);
    commit({{actualName(), 70}, {otherName(), 30}}, true);
    saved();
    // Recovery without any action.
    next();
    saved();
    emergency();
    saved();
    checkRows();
}

TEST_F(EndToEnd, Dead) {
    clinic();
    // A prescription and a test.
    prescribe(1);
    orderTest(2);
    dead();
    // Two commits, the second changing the meters.
    next();
    commit({{actualName(), 20}}, false);
    commit({{actualName(), 90}, {otherName(), 10}}, true);
    dead();
    emergency();
    orderTest(1);
    orderTest(4);
    dead();
    checkRows();
}

TEST_F(EndToEnd, TimeEnd) {
    clinic();
    // Nothing done.
    timeEnd();
    // Only wrong diseases among the hypotheses.
    next();
    commit({{otherName(1), 60}, {otherName(2), 40}}, false);
    timeEnd();
    // Three tests ordered one right after the other and two prescriptions.
    next();
    orderTest(0);
    orderTest(4);
    orderTest(5);
    prescribe(0);
    prescribe(3);
    timeEnd();
    oneTreatmentClinic();
    orderTest(3);
    timeEnd();
    emergency();
    orderTest(4);
    timeEnd();
    checkRows();
}

TEST_F(EndToEnd, AbortedByOptions) {
    clinic();
    // A test and a commit: only the test costs.
    orderTest(1);
    commit({{otherName(), 80}}, false);
    abortByOptions();
    saved();
    emergency();
    orderTest(2);
    orderTest(3);
    abortByOptions();
    saved();
    checkRows();
}

TEST_F(EndToEnd, CorrectTreatment) {
    oneTreatmentClinic();
    // A commit, then the treatment that always heals.
    commit({{actualName(), 55}, {otherName(), 45}}, true);
    prescribe(2);
    finished("Correct Treatment");
    // The same treatment without a diagnosis.
    next();
    prescribe(2);
    finished("Correct Treatment");
    checkRows();
    for (const auto& row : trials()) EXPECT_EQ(row.at("LastTreatment").text(), "Inhaler");
}

TEST_F(EndToEnd, WrongTreatment) {
    oneTreatmentClinic();
    // Two tests ordered one right after the other and the treatment that never heals.
    orderTest(1);
    orderTest(2);
    prescribe(0);
    finished("Wrong Treatment");
    // A tie between two hypotheses: the first row is the guess.
    next();
    commit({{otherName(), 50}, {actualName(), 50}}, true);
    prescribe(0);
    finished("Wrong Treatment");
    checkRows();
    for (const auto& row : trials()) EXPECT_EQ(row.at("LastTreatment").text(), "Antivirals");
}

TEST_F(EndToEnd, DiagnosedRight) {
    emergency();
    // A test, then the right diagnosis.
    orderTest(0);
    commit({{actualName(), 100}, {otherName(), 30}}, true);
    finished("Diagnosed Right");
    // One hypothesis, normalized to certainty.
    next();
    commit({{actualName(), 80}}, true);
    finished("Diagnosed Right");
    checkRows();
}

TEST_F(EndToEnd, DiagnosedWrong) {
    emergency();
    commit({{otherName(), 100}, {actualName(), 25}}, true);
    finished("Diagnosed Wrong");
    // A tie after the yoke: the first row is the guess, and it is wrong.
    next();
    commit({{otherName(), 100}, {actualName(), 50}}, true);
    finished("Diagnosed Wrong");
    checkRows();
}

}  // namespace
}  // namespace orvex
