// What the report's figures plot: which hypotheses reach the belief figure and the calibration,
// and the episodes of each participant in trial order.
#include <gtest/gtest.h>

#include "report/figures.h"

namespace orvex::report {
namespace {

const Figure& figure(const ScenarioFigures& s, const std::string& key) {
    for (const Figure& f : s.figures)
        if (f.key == key) return f;
    throw std::runtime_error("no figure " + key);
}

StudyRecord fixture() {
    StudyRecord r;
    auto trial = [&](std::string subject, std::string setting, int n, std::string score,
                     std::optional<std::string> result, std::optional<int> tests) {
        TrialRecord t;
        t.subject = std::move(subject);
        t.setting = std::move(setting);
        t.trial = n;
        t.score = std::move(score);
        t.result = std::move(result);
        t.tests = tests;
        r.trials.push_back(t);
    };
    // jo's trials arrive out of order and once in another letter case; trial 4 is unfinished.
    trial("jo", "Clinic", 2, "1100", "Saved", 3);
    trial("ann", "Clinic", 1, "990", "Dead", 0);
    trial("JO", "Clinic", 1, "1050", "Dead", 5);
    trial("jo", "Clinic", 4, "1100", std::nullopt, std::nullopt);
    trial("bo", "Emergency", 1, "1000", "Time End", 1);
    // Commit 1 of jo 2 names the actual disease (0.6, posterior 0.5); commit 2, the last, names
    // it at 0.9 (posterior 0.8) beside another at 0.1. ann's one commit misses it. jo 1's commit
    // names it, but the posterior is not known.
    r.hypotheses = {
        {"jo", "Clinic", 2, 1, false, 0.6, true, 0.5},
        {"jo", "Clinic", 2, 1, false, 0.4, false, 0.5},
        {"jo", "Clinic", 2, 2, true, 0.9, true, 0.8},
        {"jo", "Clinic", 2, 2, true, 0.1, false, 0.2},
        {"ann", "Clinic", 1, 1, true, 1.0, false, 0.3},
        {"JO", "Clinic", 1, 1, true, 0.7, true, std::nullopt},
    };
    return r;
}

TEST(ReportFigures, BeliefFigurePlotsEveryCommitNamingTheActualDisease) {
    const auto scenarios = scenarioFigures(fixture());
    ASSERT_EQ(scenarios.size(), 2u);
    EXPECT_EQ(scenarios[0].setting, "Clinic");
    EXPECT_EQ(scenarios[0].participants, 2);
    EXPECT_EQ(scenarios[0].trials, 4);
    const Figure& belief = figure(scenarios[0], "belief-posterior");
    ASSERT_EQ(belief.series.size(), 1u);
    const std::vector<std::pair<double, double>> points{{0.5, 0.6}, {0.8, 0.9}};
    EXPECT_EQ(belief.series[0].points, points);
    EXPECT_EQ(belief.series[0].name, "2 commits; 1 did not name the actual disease");
    EXPECT_EQ(belief.diagonal, "Belief = posterior");
}

TEST(ReportFigures, CalibrationTakesTheLastCommitsOnly) {
    const auto scenarios = scenarioFigures(fixture());
    const Figure& calibration = figure(scenarios[0], "calibration");
    // Last commits: 0.9 actual, 0.1 not, 1.0 not, 0.7 actual.
    // Brier: (0.01 + 0.01 + 1 + 0.09) / 4 = 0.2775.
    EXPECT_EQ(calibration.title,
              "Calibration of the last commits: Brier score 0.278, 4 hypotheses");
    const std::vector<std::pair<double, double>> bins{{0.1, 0.0}, {0.7, 1.0}, {0.95, 0.5}};
    ASSERT_EQ(calibration.series.size(), 1u);
    ASSERT_EQ(calibration.series[0].points.size(), bins.size());
    for (std::size_t i = 0; i < bins.size(); ++i) {
        EXPECT_NEAR(calibration.series[0].points[i].first, bins[i].first, 1e-12);
        EXPECT_NEAR(calibration.series[0].points[i].second, bins[i].second, 1e-12);
    }
    EXPECT_EQ(figure(scenarios[1], "calibration").title,
              "Calibration of the last commits: no hypotheses stated");
}

TEST(ReportFigures, EpisodesOfEachParticipantInTrialOrderWithoutTheUnfinished) {
    const auto scenarios = scenarioFigures(fixture());
    const Figure& score = figure(scenarios[0], "score");
    ASSERT_EQ(score.series.size(), 2u);
    EXPECT_EQ(score.series[0].name, "jo");
    const std::vector<std::pair<double, double>> jo{{1, 1050}, {2, 1100}};
    EXPECT_EQ(score.series[0].points, jo);
    const Figure& tests = figure(scenarios[0], "tests");
    const std::vector<std::pair<double, double>> joTests{{1, 5}, {2, 3}};
    EXPECT_EQ(tests.series[0].points, joTests);
    EXPECT_EQ(tests.yAxis, "Tests ordered (count)");
    for (const Figure& f : scenarios[0].figures) {
        EXPECT_FALSE(f.xAxis.empty()) << f.key;
        EXPECT_NE(f.yAxis.find('('), std::string::npos) << f.key << ": the unit";
    }
}

}  // namespace
}  // namespace orvex::report
