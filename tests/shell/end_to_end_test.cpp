// The whole experiment end to end with no display: one participant, three logins (the Clinic with
// treatments, the Clinic in one-treatment mode, the Emergency without treatments), twenty-one
// scripted episodes that reach every ending. Afterwards every dataTrial row is checked field by
// field against values computed here from the stored scenario tables and the recorded event and
// detail rows alone: the posterior by Bayes' rule over the recorded TestResults, the beliefs of the
// last recorded commit, the penalty, the counts, the treatments and the score chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "diagnosis/frmDiagnosis.h"
#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;
using testing::Row;

// Written here rather than taken from the program, so that a fault in its formatting or rounding
// shows as a difference.
std::string twoDecimals(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}
std::int64_t nearestEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }
std::int64_t nearestAway(double value) { return static_cast<std::int64_t>(std::round(value)); }
std::string twoDigits(std::int64_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(n));
    return buffer;
}
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
}

// What the script did in one episode, as far as the test needs it beyond the recorded rows.
struct Episode {
    std::string setting, result, patientName, disease, testResults;
};

struct EndToEnd : ::testing::Test, EpisodeRun {
    std::vector<Episode> script;
    std::string setting = "Clinic";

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
        script.push_back({setting, "", patient().name, patient().disease, pattern});
        ASSERT_EQ(app().run.trialNumber, static_cast<int>(script.size()));
    }
    void next() {
        seedForUntreated();
        main().cmdNextPatient.click();
        begin();
    }
    void login(const std::string& scenario) {
        setting = scenario;
        t.app = std::make_unique<App>(t.host, *t.database, t.random, t.folder);
        t.scriptLogin("jo", scenario);
        app().startup.load();
        begin();
    }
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

// The scenario tables of one setting, read straight from the database.
struct Scenario {
    std::vector<int> baseRates;                // by disease position
    std::vector<std::vector<int>> symptoms;    // p(s, d) in percent, by row then disease
    std::vector<std::string> treatmentNames;   // in table order
    std::vector<std::vector<int>> help, hurt;  // by treatment then disease
    std::vector<std::string> diseaseNames;     // the participant's names by position
    double testCost = 0, maxBeliefCost = 0, healAward = 0;
    bool normalizedScoring = false;

    int diseaseIndex(const std::string& name) const {
        for (std::size_t d = 0; d < diseaseNames.size(); ++d)
            if (diseaseNames[d] == name) return static_cast<int>(d);
        return -1;
    }
    // Bayes' rule with the base rates as priors and the symptom rows as independent likelihoods,
    // each product and sum in the order the posterior table forms them.
    std::vector<double> posterior(const std::string& pattern) const {
        const std::size_t n = baseRates.size();
        std::vector<double> likelihood(n), result(n);
        for (std::size_t d = 0; d < n; ++d) {
            double l = 1.0;
            for (std::size_t s = 0; s < symptoms.size(); ++s) {
                const int p = symptoms[s][d];
                l = (pattern.at(s) == '1' ? p : 100 - p) * l / 100;
            }
            likelihood[d] = l;
        }
        for (std::size_t d = 0; d < n; ++d) {
            double other = 0;
            for (std::size_t e = 0; e < n; ++e)
                if (e != d) other = baseRates[e] * likelihood[e] / 100 + other;
            const double joint = baseRates[d] * likelihood[d] / 100;
            result[d] = other + joint == 0 ? 0 : joint / (other + joint);
        }
        return result;
    }
};

Scenario readScenario(EpisodeRun& r, const std::string& setting) {
    Scenario s;
    const std::vector<db::Value> key{setting};
    const Row rates = r.t.rows("SELECT * FROM [tblBaseRates] WHERE [Setting] = ?", key).at(0);
    const auto count = rates.at("Count").integer();
    for (int d = 1; d <= count; ++d)
        s.baseRates.push_back(static_cast<int>(rates.at("D" + std::to_string(d)).integer()));
    for (const Row& row :
         r.t.rows("SELECT * FROM [tblDiseaseSymptom] WHERE [Setting] = ? ORDER BY rowid", key)) {
        s.symptoms.emplace_back();
        for (int d = 1; d <= count; ++d)
            s.symptoms.back().push_back(
                static_cast<int>(row.at("D" + std::to_string(d)).integer()));
    }
    for (const Row& row :
         r.t.rows("SELECT * FROM [tblTreatments] WHERE [Setting] = ? ORDER BY rowid", key)) {
        s.treatmentNames.push_back(row.at("Type").text());
        s.help.emplace_back();
        s.hurt.emplace_back();
        for (int d = 1; d <= count; ++d) {
            s.help.back().push_back(
                static_cast<int>(row.at("D" + std::to_string(d) + "+").integer()));
            s.hurt.back().push_back(
                static_cast<int>(row.at("D" + std::to_string(d) + "-").integer()));
        }
    }
    s.diseaseNames = split(
        r.t.rows("SELECT * FROM [SubjectSettings] WHERE [Subject] = 'jo' AND [Setting] = ?", key)
            .at(0)
            .at("DiseaseOrder")
            .text());
    const Row options = r.t.rows("SELECT * FROM [tblAppDefault] WHERE [Setting] = ?", key).at(0);
    s.testCost = options.at("TestCost").number();
    s.maxBeliefCost = options.at("MaxBeliefCost").number();
    s.healAward = options.at("HealAward").number();
    s.normalizedScoring = options.at("UseNormalizeScore").integer() == 1;
    return s;
}

TEST_F(EndToEnd, TwentyOneEpisodesOverBothScenariosLeaveEveryTrialRowAsComputedFromTheRecords) {
    // Login 1: the demo's Clinic as it is (treatments with risk, tests at 25, penalty up to 50).
    start();
    begin();
    ASSERT_TRUE(options().chkRisk.checked());
    const int initScore = 2000;

    // 1. Two tests, a commit that leans to the actual disease, recovery.
    orderTest(0);
    orderTest(3);
    commit({{actualName(), 70}, {otherName(), 30}}, true);
    saved();
    // 2. A prescription and a test, then death.
    next();
    prescribe(1);
    orderTest(2);
    dead();
    // 3. Nothing done until the time runs out.
    next();
    timeEnd();
    // 4. A test and a commit, then the moderator aborts.
    next();
    orderTest(1);
    commit({{otherName(), 80}}, false);
    abortByOptions();
    // 5. Recovery without any action.
    saved();
    // 6. Only a wrong disease among the hypotheses; time runs out.
    next();
    commit({{otherName(1), 60}, {otherName(2), 40}}, false);
    timeEnd();
    // 7. Two commits, the second changing the meters; death.
    next();
    commit({{actualName(), 20}}, false);
    commit({{actualName(), 90}, {otherName(), 10}}, true);
    dead();
    // 8. Three tests and two prescriptions; time runs out.
    next();
    orderTest(0);
    orderTest(4);
    orderTest(5);
    prescribe(0);
    prescribe(3);
    timeEnd();

    // Login 2: the same participant, the Clinic in one-treatment mode; Inhaler always heals,
    // Antivirals never.
    const Scenario clinicBefore = readScenario(*this, "Clinic");
    setOptions("[TreatmentProperty] = 1");
    t.execute(
        "UPDATE [tblTreatments] SET [D1+] = 100, [D2+] = 100, [D3+] = 100, [D4+] = 100 "
        "WHERE [Setting] = 'Clinic' AND [Type] = 'Inhaler'");
    t.execute(
        "UPDATE [tblTreatments] SET [D1+] = 0, [D2+] = 0, [D3+] = 0, [D4+] = 0 "
        "WHERE [Setting] = 'Clinic' AND [Type] = 'Antivirals'");
    login("Clinic");
    ASSERT_TRUE(options().chkOneTreatment.checked());
    // 9. A commit and the right treatment.
    commit({{actualName(), 55}, {otherName(), 45}}, true);
    prescribe(2);
    finished("Correct Treatment");
    // 10. Two tests and the wrong treatment.
    next();
    orderTest(1);
    orderTest(2);
    prescribe(0);
    finished("Wrong Treatment");
    // 11. The right treatment without a diagnosis.
    next();
    prescribe(2);
    finished("Correct Treatment");
    // 12. A test; time runs out.
    next();
    orderTest(3);
    timeEnd();
    // 13. A tie between two hypotheses, then the wrong treatment.
    next();
    commit({{otherName(), 50}, {actualName(), 50}}, true);
    prescribe(0);
    finished("Wrong Treatment");

    // Login 3: the Emergency, without treatments, yoked and normalized meters.
    t.execute(
        "UPDATE [tblAppDefault] SET [ShowOptions] = 0, [DiagnoseAfterTests] = 0 "
        "WHERE [Setting] = 'Emergency'");
    login("Emergency");
    // Without treatments every commit ends the episode. Yoked meters: raising the second row to
    // v leaves 100 - v to the first.
    // 14. A test, then the right diagnosis.
    orderTest(0);
    commit({{actualName(), 100}, {otherName(), 30}}, true);
    finished("Diagnosed Right");
    // 15. The wrong diagnosis.
    next();
    commit({{otherName(), 100}, {actualName(), 25}}, true);
    finished("Diagnosed Wrong");
    // 16. A test; time runs out.
    next();
    orderTest(4);
    timeEnd();
    // 17. Death after two tests.
    next();
    orderTest(1);
    orderTest(4);
    dead();
    // 18. Two tests, then the moderator aborts.
    next();
    orderTest(2);
    orderTest(3);
    abortByOptions();
    // 19. Recovery.
    saved();
    // 20. The right diagnosis on one hypothesis, normalized to certainty.
    next();
    commit({{actualName(), 80}}, true);
    finished("Diagnosed Right");
    // 21. A tie after the yoke: the first row is the guess, and it is wrong.
    next();
    commit({{otherName(), 100}, {actualName(), 50}}, true);
    finished("Diagnosed Wrong");

    ASSERT_EQ(script.size(), 21u);
    std::map<std::string, int> endings;
    for (const Episode& e : script) ++endings[e.result];
    for (const char* ending :
         {"Saved", "Dead", "Time End", "Aborted by Options", "Correct Treatment", "Wrong Treatment",
          "Diagnosed Right", "Diagnosed Wrong"})
        EXPECT_GE(endings[ending], 1) << ending;

    // --- Every row against the records ---
    std::map<std::string, Scenario> scenarios;
    const std::vector<Row> patients = t.rows("SELECT * FROM [tblPatients] ORDER BY rowid");
    const auto trialRows = trials();
    ASSERT_EQ(trialRows.size(), script.size());
    std::int64_t score = initScore;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const Episode& e = script[i];
        const Row& row = trialRows[i];
        const int trial = static_cast<int>(i + 1);
        SCOPED_TRACE("trial " + std::to_string(trial) + " " + e.setting + " " + e.result);
        if (!scenarios.count(e.setting))
            scenarios.emplace(e.setting, readScenario(*this, e.setting));
        const Scenario& s = trial <= 8 ? clinicBefore : scenarios.at(e.setting);
        const bool oneTreatment = trial >= 9 && trial <= 13;
        const bool riskMode = trial <= 8;

        // Start fields.
        EXPECT_EQ(row.at("Subject").text(), "jo");
        EXPECT_EQ(row.at("Setting").text(), e.setting);
        EXPECT_EQ(row.at("Trial").integer(), trial);
        int position = 0;
        while (position < static_cast<int>(patients.size()) &&
               patients[position].at("Name").text() != e.patientName)
            ++position;
        EXPECT_EQ(row.at("PatientID").integer(), position + 1);
        EXPECT_EQ(row.at("Disease").text(), e.disease);
        const std::string pattern = row.at("TestResults").text();
        // Symptom rows in order at the end, padded on the left to the number of symptom names.
        const std::size_t rowCount = s.symptoms.size();
        ASSERT_GE(e.testResults.size(), rowCount);
        EXPECT_EQ(pattern, std::string(e.testResults.size() - rowCount, '0') +
                               e.testResults.substr(0, rowCount));
        ASSERT_GE(pattern.size(), rowCount);
        const std::string present = pattern.substr(pattern.size() - rowCount);

        // The recorded actions of the trial.
        const std::vector<db::Value> key{trial};
        const auto tests = t.rows(
            "SELECT g.* FROM [dataGetTests] g JOIN [dataEvents] e ON g.[EventID] = e.[EventID] "
            "WHERE e.[Subject] = 'jo' AND e.[Trial] = ? ORDER BY g.rowid",
            key);
        const auto prescriptions = t.rows(
            "SELECT p.* FROM [dataTreatments] p JOIN [dataEvents] e ON p.[EventID] = e.[EventID] "
            "WHERE e.[Subject] = 'jo' AND e.[Trial] = ? ORDER BY p.rowid",
            key);
        const auto commits = t.rows(
            "SELECT * FROM [dataEvents] WHERE [Subject] = 'jo' AND [Trial] = ? "
            "AND [Action] = 'Diagnose' ORDER BY rowid",
            key);
        EXPECT_EQ(row.at("Tests").integer(), static_cast<std::int64_t>(tests.size()));
        EXPECT_EQ(row.at("Treatments").integer(), static_cast<std::int64_t>(prescriptions.size()));
        EXPECT_EQ(row.at("Diagnoses").integer(), static_cast<std::int64_t>(commits.size()));
        // Each test's recorded result is the patient's symptom at that position.
        for (const Row& test : tests) {
            const auto at = static_cast<std::size_t>(test.at("Position").integer() - 1);
            EXPECT_EQ(test.at("Result").text(), present.at(at) == '1' ? "Present" : "Absent");
        }

        // Beliefs of the last commit: names from its hypothesis rows, meters from its state.
        const std::vector<double> posterior = s.posterior(present);
        const int actualIndex = s.diseaseIndex(e.disease);
        ASSERT_GE(actualIndex, 0);
        const std::string pDisease = twoDecimals(posterior[actualIndex]);
        std::string diseaseBelief = "0", guess = "None", guessBelief, pGuess;
        if (!commits.empty()) {
            const std::string eventId = commits.back().at("EventID").text();
            const auto hypotheses = t.rows(
                "SELECT * FROM [dataHypotheses] WHERE [EventID] = ? ORDER BY [Order]", {eventId});
            const auto state = t.rows("SELECT * FROM [dataHypothesisState] WHERE [StateID] = ?",
                                      {"jo" + twoDigits(trial) + "_" + twoDigits(commits.size())});
            ASSERT_EQ(state.size(), 1u);
            ASSERT_FALSE(hypotheses.empty());
            int highest = -1, guessIndex = -1;
            for (const Row& h : hypotheses) {
                const std::string name = h.at("Guess").text();
                const int belief =
                    static_cast<int>(state[0].at("H" + h.at("Order").text()).integer());
                const std::string part = name + " " + std::to_string(belief) + "%";
                if (belief > highest) {
                    highest = belief;
                    guess = part;
                    guessIndex = s.diseaseIndex(name);
                } else if (belief == highest) {
                    guess += ",  " + part;
                }
                if (name == e.disease && diseaseBelief == "0")
                    diseaseBelief = twoDecimals(belief / 100.0);
            }
            guessBelief = twoDecimals(highest / 100.0);
            pGuess = twoDecimals(posterior.at(guessIndex));
        }
        EXPECT_EQ(row.at("Guess").text(), guess);
        EXPECT_EQ(row.at("GuessBelief").text(), guessBelief);
        EXPECT_EQ(row.at("DiseaseBelief").text(), diseaseBelief);
        EXPECT_EQ(row.at("pGuess").text(), pGuess);
        EXPECT_EQ(row.at("pDisease").text(), pDisease);

        // Treatments: the last prescription and the patient's best treatment.
        std::string lastTreatment, lastHeal, lastHarm, bestTreatment, bestHeal, bestHarm;
        int best = -1;
        for (std::size_t k = 0; k < s.treatmentNames.size(); ++k)
            if (best < 0 || s.help[k][actualIndex] > s.help[best][actualIndex])
                best = static_cast<int>(k);
        if (best >= 0) {
            bestTreatment = s.treatmentNames[best];
            bestHeal = twoDecimals(s.help[best][actualIndex] / 100.0);
            bestHarm = twoDecimals(s.hurt[best][actualIndex] / 100.0);
        }
        if (!prescriptions.empty()) {
            lastTreatment = prescriptions.back().at("Treatment").text();
            int k = 0;
            while (s.treatmentNames.at(k) != lastTreatment) ++k;
            lastHeal = twoDecimals(s.help[k][actualIndex] / 100.0);
            lastHarm = twoDecimals(s.hurt[k][actualIndex] / 100.0);
            EXPECT_EQ(prescriptions.back().at("Help").integer(), s.help[k][actualIndex]);
        }
        EXPECT_EQ(row.at("LastTreatment").text(), lastTreatment);
        EXPECT_EQ(row.at("CorrectTreatment").text(), bestTreatment);
        EXPECT_EQ(row.at("pLastHeal").text(), lastHeal);
        EXPECT_EQ(row.at("pCorrectHeal").text(), bestHeal);
        EXPECT_EQ(row.at("pLastHarm").text(), riskMode ? lastHarm : "");
        EXPECT_EQ(row.at("pCorrectHarm").text(), riskMode ? bestHarm : "");
        if (oneTreatment && (e.result == "Correct Treatment" || e.result == "Wrong Treatment")) {
            const bool right = e.result == "Correct Treatment";
            EXPECT_EQ(lastTreatment, right ? "Inhaler" : "Antivirals");
        }

        // Outcome and health.
        const bool isSaved =
            e.result == "Saved" || e.result == "Correct Treatment" || e.result == "Diagnosed Right";
        EXPECT_EQ(row.at("Result").text(), e.result);
        if (isSaved) {
            EXPECT_EQ(row.at("Saved").integer(), 1);
        } else {
            EXPECT_TRUE(row.at("Saved").isNull());
        }
        double endHealth = static_cast<double>(patients[position].at("Health").integer());
        for (const Row& p : prescriptions)
            if (!p.at("Harm").isNull() && p.at("Harm").number() == 1) endHealth -= 20;
        if (e.result == "Dead") endHealth = 0;
        if (e.result == "Saved") endHealth = 100;
        EXPECT_DOUBLE_EQ(row.at("EndHealth").number(), endHealth);

        // The score: the exact penalty off the previous score, then the award and the tests.
        const double c = s.maxBeliefCost;
        double penalty = 0;
        std::int64_t change = 0;
        const auto testCost =
            static_cast<std::int64_t>(tests.size()) * static_cast<std::int64_t>(s.testCost);
        if (e.result == "Aborted by Options") {
            score -= testCost;
            change = -testCost;
        } else {
            const double diff = std::abs(std::stod(diseaseBelief) - std::stod(pDisease));
            penalty = c - c * ((1 - diff) * (1 - diff));
            const std::int64_t award = isSaved ? nearestEven(endHealth * 10 * s.healAward / 10) : 0;
            score = nearestEven(static_cast<double>(score) - penalty) + award - testCost;
            change = -testCost - nearestAway(penalty) + award;
        }
        // Within rounding of the last bits: the order of the subtraction is not fixed.
        EXPECT_NEAR(row.at("Penalty").number(), penalty, 1e-9);
        EXPECT_EQ(row.at("Score").integer(), score);
        // The panel's stated change differs from the actual one by at most the penalty's half.
        EXPECT_LE(std::abs(row.at("Score").integer() -
                           (i == 0 ? initScore : trialRows[i - 1].at("Score").integer()) - change),
                  1);
    }
}

}  // namespace
}  // namespace orvex
