// Checks a participant's dataTrial rows field by field against what the stored scenario tables
// and the trial's own recorded event and detail rows say they must hold: the posterior by Bayes'
// rule over the recorded test results, the beliefs of the last recorded commit, the treatments,
// the counts, the outcome and the score chain. The guess and the score are taken through the
// program's own rules (summarizeDiagnosis, scoreEpisode), which their unit tests pin down; what
// this checks is that every recorded value reaches its field.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/convert.h"
#include "diagnosis/beliefs.h"
#include "run/outcomes.h"
#include "scoring/scoring.h"
#include "screens/frmOptions.h"
#include "support/test_database.h"

namespace orvex::testing {

// The scenario tables of one setting as a participant met them, read straight from the database.
struct ScenarioTables {
    std::vector<int> baseRates;                // by disease position
    std::vector<std::vector<int>> symptoms;    // p(s, d) in percent, by row then disease
    std::vector<std::string> treatmentNames;   // in table order
    std::vector<std::vector<int>> help, hurt;  // by treatment then disease
    std::vector<std::string> diseaseNames;     // the participant's names by position
    std::string testCost, maxBeliefCost, healAward;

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

    static ScenarioTables read(TestDatabase& t, const std::string& subject,
                               const std::string& setting) {
        ScenarioTables s;
        const std::vector<db::Value> key{setting};
        const Row rates = t.rows("SELECT * FROM [tblBaseRates] WHERE [Setting] = ?", key).at(0);
        const auto count = rates.at("Count").integer();
        auto column = [](int d, const char* suffix = "") {
            return "D" + std::to_string(d) + suffix;
        };
        for (int d = 1; d <= count; ++d)
            s.baseRates.push_back(static_cast<int>(rates.at(column(d)).integer()));
        for (const Row& row :
             t.rows("SELECT * FROM [tblDiseaseSymptom] WHERE [Setting] = ? ORDER BY rowid", key)) {
            s.symptoms.emplace_back();
            for (int d = 1; d <= count; ++d)
                s.symptoms.back().push_back(static_cast<int>(row.at(column(d)).integer()));
        }
        for (const Row& row :
             t.rows("SELECT * FROM [tblTreatments] WHERE [Setting] = ? ORDER BY rowid", key)) {
            s.treatmentNames.push_back(row.at("Type").text());
            s.help.emplace_back();
            s.hurt.emplace_back();
            for (int d = 1; d <= count; ++d) {
                s.help.back().push_back(static_cast<int>(row.at(column(d, "+")).integer()));
                s.hurt.back().push_back(static_cast<int>(row.at(column(d, "-")).integer()));
            }
        }
        std::stringstream order(
            t.rows("SELECT * FROM [SubjectSettings] WHERE [Subject] = ? AND [Setting] = ?",
                   {subject, setting})
                .at(0)
                .at("DiseaseOrder")
                .text());
        for (std::string part; std::getline(order, part, ',');) s.diseaseNames.push_back(part);
        const Row options = t.rows("SELECT * FROM [tblAppDefault] WHERE [Setting] = ?", key).at(0);
        s.testCost = options.at("TestCost").text();
        s.maxBeliefCost = options.at("MaxBeliefCost").text();
        s.healAward = options.at("HealAward").text();
        return s;
    }
};

// What a script did in one episode, beyond the recorded rows: the tables and modes it ran under,
// the patient presented and the symptoms drawn, and how it ended.
struct ScriptedEpisode {
    ScenarioTables scenario;
    std::string setting, result, patientName, disease, testResults;
    bool riskMode = false;  // the treatments show their chance to harm
};

// Checks the row of every episode of `subject`, in order, from the score `initialScore` on.
inline void expectTrialRows(TestDatabase& t, const std::string& subject,
                            const std::vector<ScriptedEpisode>& script, std::int64_t initialScore) {
    const std::vector<Row> patients = t.rows("SELECT * FROM [tblPatients] ORDER BY rowid");
    const std::vector<Row> trialRows =
        t.rows("SELECT * FROM [dataTrial] WHERE [Subject] = ? ORDER BY rowid", {subject});
    ASSERT_EQ(trialRows.size(), script.size());
    std::int64_t score = initialScore;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const ScriptedEpisode& e = script[i];
        const ScenarioTables& s = e.scenario;
        const Row& row = trialRows[i];
        const int trial = static_cast<int>(i + 1);
        SCOPED_TRACE("trial " + std::to_string(trial) + " " + e.setting + " " + e.result);

        // Start fields.
        EXPECT_EQ(row.at("Subject").text(), subject);
        EXPECT_EQ(row.at("Setting").text(), e.setting);
        EXPECT_EQ(row.at("Trial").integer(), trial);
        int position = 0;
        while (position < static_cast<int>(patients.size()) &&
               patients[position].at("Name").text() != e.patientName)
            ++position;
        ASSERT_LT(position, static_cast<int>(patients.size()));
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
        const std::vector<db::Value> key{subject, trial};
        const auto tests = t.rows(
            "SELECT g.* FROM [dataGetTests] g JOIN [dataEvents] e ON g.[EventID] = e.[EventID] "
            "WHERE e.[Subject] = ? AND e.[Trial] = ? ORDER BY g.rowid",
            key);
        const auto prescriptions = t.rows(
            "SELECT p.* FROM [dataTreatments] p JOIN [dataEvents] e ON p.[EventID] = e.[EventID] "
            "WHERE e.[Subject] = ? AND e.[Trial] = ? ORDER BY p.rowid",
            key);
        const auto commits = t.rows(
            "SELECT * FROM [dataEvents] WHERE [Subject] = ? AND [Trial] = ? "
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
        const std::string pDisease = fixed(posterior[actualIndex], 2);
        std::string diseaseBelief = "0", guess = "None", guessBelief, pGuess;
        if (!commits.empty()) {
            const std::string eventId = commits.back().at("EventID").text();
            const auto hypotheses = t.rows(
                "SELECT * FROM [dataHypotheses] WHERE [EventID] = ? ORDER BY [Order]", {eventId});
            const auto state =
                t.rows("SELECT * FROM [dataHypothesisState] WHERE [StateID] = ?",
                       {diagnosisStateKey(subject, trial, static_cast<int>(commits.size()))});
            ASSERT_EQ(state.size(), 1u);
            ASSERT_FALSE(hypotheses.empty());
            std::vector<std::string> names;
            std::vector<int> beliefs;
            for (const Row& h : hypotheses) {
                names.push_back(h.at("Guess").text());
                beliefs.push_back(
                    static_cast<int>(state[0].at("H" + h.at("Order").text()).integer()));
                if (names.back() == e.disease && diseaseBelief == "0")
                    diseaseBelief = percentAsProbability(beliefs.back());
            }
            const DiagnosisSummary summary = summarizeDiagnosis(names, beliefs);
            guess = summary.text;
            guessBelief = percentAsProbability(summary.highest);
            pGuess = fixed(posterior.at(s.diseaseIndex(names.at(summary.guessRow))), 2);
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
            bestHeal = percentAsProbability(s.help[best][actualIndex]);
            bestHarm = percentAsProbability(s.hurt[best][actualIndex]);
        }
        if (!prescriptions.empty()) {
            lastTreatment = prescriptions.back().at("Treatment").text();
            std::size_t k = 0;
            while (k < s.treatmentNames.size() && s.treatmentNames[k] != lastTreatment) ++k;
            ASSERT_LT(k, s.treatmentNames.size());
            lastHeal = percentAsProbability(s.help[k][actualIndex]);
            lastHarm = percentAsProbability(s.hurt[k][actualIndex]);
            EXPECT_EQ(prescriptions.back().at("Help").integer(), s.help[k][actualIndex]);
        }
        EXPECT_EQ(row.at("LastTreatment").text(), lastTreatment);
        EXPECT_EQ(row.at("CorrectTreatment").text(), bestTreatment);
        EXPECT_EQ(row.at("pLastHeal").text(), lastHeal);
        EXPECT_EQ(row.at("pCorrectHeal").text(), bestHeal);
        EXPECT_EQ(row.at("pLastHarm").text(), e.riskMode ? lastHarm : "");
        EXPECT_EQ(row.at("pCorrectHarm").text(), e.riskMode ? bestHarm : "");

        // Outcome and health.
        const bool isSaved = outcome::savesPatient(e.result);
        EXPECT_EQ(row.at("Result").text(), e.result);
        if (isSaved) {
            EXPECT_EQ(row.at("Saved").integer(), 1);
        } else {
            EXPECT_TRUE(row.at("Saved").isNull());
        }
        double endHealth = static_cast<double>(patients[position].at("Health").integer());
        for (const Row& p : prescriptions)
            if (!p.at("Harm").isNull() && p.at("Harm").number() == 1) endHealth -= 20;
        if (e.result == outcome::dead) endHealth = 0;
        if (e.result == outcome::saved) endHealth = 100;
        EXPECT_DOUBLE_EQ(row.at("EndHealth").number(), endHealth);

        // The score, from the previous one, the recorded beliefs, health and tests.
        ScoreInput in;
        in.score = score;
        in.aborted = e.result == outcome::abortedByOptions;
        in.beliefText = diseaseBelief;
        in.posteriorText = pDisease;
        in.maxBeliefCost = frmOptions::boxNumber(s.maxBeliefCost);
        in.healAward = frmOptions::boxNumber(s.healAward);
        in.testCost = frmOptions::boxNumber(s.testCost);
        in.patientSaved = isSaved;
        in.healthTenths = static_cast<int>(std::lround(endHealth * 10));
        in.testCount = static_cast<int>(tests.size());
        const EpisodeScore expected = scoreEpisode(in);
        // Within rounding of the last bits: the order of the subtraction is not fixed.
        EXPECT_NEAR(row.at("Penalty").number(), expected.penalty, 1e-9);
        EXPECT_EQ(row.at("Score").integer(), storedScore(expected.score));
        score = row.at("Score").integer();
    }
}

}  // namespace orvex::testing
