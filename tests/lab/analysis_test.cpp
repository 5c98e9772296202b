// A study read for analysis: for a small recorded study on the demo's Clinic (base rates 40, 30,
// 20, 10; symptom rows 1 and 3 present with 90, 30, 80, 20 and 50, 20, 10, 70), the posterior
// of each hypothesis given the tests whose results had been shown by its commit, worked by hand;
// then, for a simulated study, the whole-pattern posterior against the pDisease every trial
// recorded.
#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "core/convert.h"
#include "lab/analysis.h"
#include "lab_study.h"

namespace orvex {
namespace {

using testing::LabStudy;
using testing::recordFixture;

lab::StudyAnalysis read(LabStudy& s, const lab::ExportChoice& choice = {}) {
    auto connection = s.backend->open(true);
    return lab::readStudyAnalysis(*connection, choice);
}

TEST(StudyAnalysis, EachHypothesisGetsThePosteriorGivenTheTestsSeenByItsCommit) {
    LabStudy s;
    recordFixture(s);
    const lab::StudyAnalysis study = read(s, {{"ANN"}, {}});
    ASSERT_EQ(study.trials.size(), 2u);
    ASSERT_EQ(study.commits.size(), 5u);
    struct Expected {
        int commit;
        bool last;
        std::string disease;
        int position;
        double belief;
        std::optional<double> posterior;
        bool actual;
        int testsSeen;
    };
    // Commit 1 has seen row 1 present: 36, 9, 16, 2 of 63. Commit 2, in the minute row 3's
    // absent result was shown, has seen that too, but not row 2's, shown at its order later in
    // the same minute: 18, 7.2, 14.4, 0.6 of 40.2.
    const Expected expected[] = {
        {1, false, "Flu", 0, 0.7, 36 / 63.0, false, 1},
        {1, false, "Cold", 1, 0.3, 9 / 63.0, true, 1},
        {2, true, "Cold", 1, 0.6, 7.2 / 40.2, true, 2},
        {2, true, "Angina", 2, 0.4, 14.4 / 40.2, false, 2},
        {1, true, "Flu", 0, 1.0, std::nullopt, true, 0},  // trial 2: minutes not known
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const lab::CommitHypothesis& h = study.commits[i];
        const Expected& e = expected[i];
        EXPECT_EQ(h.subject, "ann");
        EXPECT_EQ(h.trial, i < 4 ? 1 : 2);
        EXPECT_EQ(h.commit, e.commit);
        EXPECT_EQ(h.lastCommit, e.last);
        EXPECT_EQ(h.disease, e.disease);
        EXPECT_EQ(h.position, e.position);
        EXPECT_DOUBLE_EQ(h.belief, e.belief);
        ASSERT_EQ(h.posteriorSeen.has_value(), e.posterior.has_value());
        if (e.posterior) {
            EXPECT_NEAR(*h.posteriorSeen, *e.posterior, 1e-12);
        }
        EXPECT_EQ(h.actual, e.actual);
        EXPECT_EQ(h.testsSeen, e.testsSeen);
    }
    EXPECT_EQ(study.commits[2].simMinutes, 90);
}

TEST(StudyAnalysis, ATrialHoldsItsPositionsWhatWasOrderedSeenAndBelievedAndBothPosteriors) {
    LabStudy s;
    recordFixture(s);
    const lab::StudyAnalysis study = read(s);
    ASSERT_EQ(study.trials.size(), 3u);
    const lab::TrialAnalysis& t = study.trials[0];
    EXPECT_EQ(t.diseaseNames, (std::vector<std::string>{"Flu", "Cold", "Angina", "Asthma"}));
    EXPECT_EQ(t.symptomNames,
              (std::vector<std::string>{"Cough", "Fever", "Rash", "Ache", "Sneeze", "Itch"}));
    EXPECT_EQ(t.actual, 1);
    EXPECT_EQ(t.present, (std::vector<bool>{true, true, false, false, true, false}));
    EXPECT_EQ(t.ordered, (std::vector<bool>{true, true, true, false, true, false}));
    using R = std::vector<std::optional<bool>>;
    EXPECT_EQ(t.result, (R{true, true, false, std::nullopt, true, std::nullopt}));
    EXPECT_EQ(t.seen, (R{true, true, false, std::nullopt, std::nullopt, std::nullopt}));
    ASSERT_EQ(t.finalBelief.size(), 4u);
    EXPECT_EQ(t.finalBelief[0], 0.0);
    EXPECT_EQ(t.finalBelief[1], 0.6);
    EXPECT_EQ(t.finalBelief[2], 0.4);
    EXPECT_EQ(t.finalBelief[3], 0.0);
    EXPECT_EQ(t.commits, 2);
    // The whole pattern (rows 1, 2, 5 present): 0.8208, 0.3249, 0.93636, 0.12852 of 2.21058.
    const double whole[] = {0.8208, 0.3249, 0.93636, 0.12852};
    // By the end rows 1 and 2 present and row 3 absent had been seen: 10.8, 6.84, 12.24, 0.24 of
    // 30.12.
    const double seen[] = {10.8, 6.84, 12.24, 0.24};
    ASSERT_EQ(t.posteriorWhole.size(), 4u);
    ASSERT_EQ(t.posteriorSeen.size(), 4u);
    for (int d = 0; d < 4; ++d) {
        EXPECT_NEAR(t.posteriorWhole[d], whole[d] / 2.21058, 1e-12) << d;
        EXPECT_NEAR(t.posteriorSeen[d], seen[d] / 30.12, 1e-12) << d;
    }
    // Trial 2's minutes are not known: no posterior given what was seen; bo never committed.
    EXPECT_TRUE(study.trials[1].posteriorSeen.empty());
    EXPECT_EQ(study.trials[1].posteriorWhole.size(), 4u);
    EXPECT_TRUE(study.trials[2].finalBelief.empty());
    EXPECT_EQ(study.trials[2].actual, 1);  // bo's names put Flu second
}

TEST(StudyAnalysis, ASimulatedStudysWholePatternPosteriorIsThePDiseaseItRecorded) {
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
    const std::string file = (s.dir / "sim.db").string();
    for (const char* setting : {"Clinic", "Emergency"}) {
        auto run = s.lab({"simulate", "--setting", setting, "--participants", "2", "--episodes",
                          "6", "--strategy", "bayes", "--seed", "5", "--db", file});
        ASSERT_EQ(run.exit, 0) << run.err;
    }
    db::SqlCipherBackend backend(file, s.password);
    auto connection = backend.open(true);
    const lab::StudyAnalysis study = lab::readStudyAnalysis(*connection);
    auto trials = [&] {
        std::vector<db::Value> row;
        std::vector<std::string> pDisease;
        auto statement = connection->query("SELECT [pDisease] FROM [dataTrial] ORDER BY rowid", {});
        while (statement->step(row)) pDisease.push_back(row[0].text());
        return pDisease;
    }();
    ASSERT_EQ(study.trials.size(), 24u);
    ASSERT_EQ(trials.size(), 24u);
    for (std::size_t i = 0; i < trials.size(); ++i) {
        const lab::TrialAnalysis& t = study.trials[i];
        ASSERT_GE(t.actual, 0) << i;
        ASSERT_EQ(t.posteriorWhole.size(), t.diseaseNames.size()) << i;
        EXPECT_EQ(fixed(t.posteriorWhole[t.actual], 2), trials[i]) << i;
        ASSERT_EQ(t.posteriorSeen.size(), t.diseaseNames.size()) << i;
        // Where every result was shown, what was seen is the whole pattern.
        if (std::all_of(t.seen.begin(), t.seen.end(), [](auto v) { return v.has_value(); })) {
            EXPECT_EQ(t.posteriorSeen, t.posteriorWhole) << i;
        }
    }
    EXPECT_GT(study.commits.size(), 0u);
    for (const lab::CommitHypothesis& h : study.commits) EXPECT_TRUE(h.posteriorSeen) << h.trial;
}

}  // namespace
}  // namespace orvex
