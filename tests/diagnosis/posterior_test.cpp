// The table of disease probabilities for every symptom pattern of the scenario.
#include <gtest/gtest.h>

#include "support/model_run.h"

namespace orvex {
namespace {

using testing::TestModel;

// The scenario's tables as the loaders leave them.
void fillScenario(testing::ModelRun& app, std::vector<std::int16_t> rates, std::int16_t diseaseCount,
                  std::vector<std::vector<std::int16_t>> rows) {
    modDisease& disease = app.disease;
    app.settingIndex = 0;
    disease.baseRateRows = {{"Ward", static_cast<std::int16_t>(rates.size()), rates}};
    disease.diseaseCount = diseaseCount;
    disease.diseaseNames.assign(diseaseCount, "name");
    disease.symptomRows.clear();
    for (auto& row : rows)
        disease.symptomRows.push_back({false, static_cast<std::int16_t>(row.size()), row});
    disease.symptomRowCount = static_cast<std::int16_t>(rows.size());
}

TEST(PatternToSymptoms, TheFirstSymptomIsTheHighestBit) {
    struct Case { std::int64_t k; int n; std::vector<bool> present; };
    const Case cases[] = {
        {2, 2, {true, false}}, {1, 2, {false, true}}, {0, 3, {false, false, false}},
        {5, 3, {true, false, true}}, {7, 3, {true, true, true}}, {1, 1, {true}}, {0, 0, {}},
        {16384, 15, {true, false, false, false, false, false, false, false, false, false, false,
                     false, false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modLikely::patternToSymptoms(c.k, c.n), c.present) << c.k << " of " << c.n;
}

TEST(ComputePosteriorTable, WorkedExampleAndItsMirror) {
    struct Case {
        std::vector<std::int16_t> rates, probabilities;
        std::vector<double> present, absent;  // posteriors of entries 1 and 0
    };
    const Case cases[] = {
        {{60, 40}, {80, 20}, {6.0 / 7, 1.0 / 7}, {3.0 / 11, 8.0 / 11}},
        {{40, 60}, {20, 80}, {1.0 / 7, 6.0 / 7}, {8.0 / 11, 3.0 / 11}},
    };
    for (const Case& c : cases) {
        TestModel t;
        fillScenario(*t.model, c.rates, 2, {c.probabilities});
        modLikely& likely = t.model->likely;
        likely.computePosteriorTable();
        ASSERT_EQ(likely.posteriorTable.size(), 2u);
        EXPECT_EQ(likely.tableSize, 2.0);
        const PosteriorEntry& present = likely.posteriorTable[1];
        const PosteriorEntry& absent = likely.posteriorTable[0];
        double p0 = c.probabilities[0] / 100.0, p1 = c.probabilities[1] / 100.0;
        double b0 = c.rates[0] / 100.0, b1 = c.rates[1] / 100.0;
        for (int d = 0; d < 2; ++d) {
            SCOPED_TRACE(d);
            EXPECT_NEAR(present.posterior[d], c.present[d], 1e-12);
            EXPECT_NEAR(absent.posterior[d], c.absent[d], 1e-12);
        }
        EXPECT_NEAR(present.likelihood[0], p0, 1e-12);
        EXPECT_NEAR(present.likelihood[1], p1, 1e-12);
        EXPECT_NEAR(absent.likelihood[0], 1 - p0, 1e-12);
        EXPECT_NEAR(absent.likelihood[1], 1 - p1, 1e-12);
        // The joint probability of the pattern with the other disease.
        EXPECT_NEAR(present.otherJoint[0], b1 * p1, 1e-12);
        EXPECT_NEAR(present.otherJoint[1], b0 * p0, 1e-12);
        EXPECT_NEAR(absent.otherJoint[0], b1 * (1 - p1), 1e-12);
    }
}

// Bayes' rule written out for one pattern, the symptoms read from the bits directly.
std::vector<double> directPosterior(const modDisease& disease, std::int64_t pattern) {
    const BaseRateRow& base = disease.currentBaseRates();
    const int n = disease.symptomRowCount;
    std::vector<double> joint(base.count);
    double total = 0;
    for (int d = 0; d < base.count; ++d) {
        double likelihood = 1;
        for (int s = 0; s < n; ++s) {
            double p = disease.symptomRows[s].probabilities[d] / 100.0;
            likelihood *= (pattern >> (n - 1 - s)) & 1 ? p : 1 - p;
        }
        joint[d] = base.rates[d] / 100.0 * likelihood;
        total += joint[d];
    }
    std::vector<double> posterior(disease.diseaseCount, 0.0);
    for (int d = 0; d < base.count; ++d) posterior[d] = total == 0 ? 0 : joint[d] / total;
    return posterior;
}

TEST(ComputePosteriorTable, EveryEntryAgreesWithBayesRuleOverAllPatterns) {
    TestModel t;
    // Base rates off 100 and one of them 0; a row certain for disease 0, a row never present,
    // and four vocabulary names for three rated diseases.
    fillScenario(*t.model, {50, 0, 25}, 4,
                 {{90, 30, 60}, {100, 50, 20}, {0, 0, 0}, {35, 80, 5}, {50, 50, 50},
                  {10, 95, 70}, {60, 40, 100}, {25, 75, 45}});
    modLikely& likely = t.model->likely;
    likely.computePosteriorTable();
    ASSERT_EQ(likely.posteriorTable.size(), 256u);
    EXPECT_EQ(likely.tableSize, 256.0);
    int impossible = 0;
    for (std::int64_t k = 0; k < 256; ++k) {
        SCOPED_TRACE(k);
        const PosteriorEntry& entry = likely.posteriorTable[k];
        ASSERT_EQ(entry.posterior.size(), 4u);
        ASSERT_EQ(entry.likelihood.size(), 4u);
        ASSERT_EQ(entry.otherJoint.size(), 4u);
        std::vector<double> expected = directPosterior(t.model->disease, k);
        double sum = 0;
        for (int d = 0; d < 4; ++d) {
            EXPECT_NEAR(entry.posterior[d], expected[d], 1e-12) << "disease " << d;
            sum += entry.posterior[d];
        }
        EXPECT_EQ(entry.posterior[1], 0.0);  // base rate 0
        EXPECT_EQ(entry.likelihood[3], 0.0);  // no base rate at all: left at 0
        EXPECT_EQ(entry.posterior[3], 0.0);
        // Row 2 never present (bit 5); row 1 certain for disease 0 (bit 6), row 6 for disease 2
        // (bit 1).
        bool neverPresentIsPresent = (k >> 5) & 1;
        bool firstCertainAbsent = !((k >> 6) & 1), secondCertainAbsent = !((k >> 1) & 1);
        if (firstCertainAbsent) {
            EXPECT_EQ(entry.likelihood[0], 0.0);
        }
        if (secondCertainAbsent) {
            EXPECT_EQ(entry.likelihood[2], 0.0);
        }
        if (neverPresentIsPresent || (firstCertainAbsent && secondCertainAbsent)) {
            ++impossible;  // no disease with a base rate can produce it
            for (int d = 0; d < 4; ++d) EXPECT_EQ(entry.posterior[d], 0.0);
        } else {
            EXPECT_NEAR(sum, 1.0, 1e-12);  // not rescaled, yet a distribution over the diseases
        }
    }
    EXPECT_EQ(impossible, 128 + 32);
}

TEST(ComputePosteriorTable, TheTableFollowsTheNumberOfSymptomRows) {
    TestModel t;
    modLikely& likely = t.model->likely;
    for (int rows : {15, 3, 1}) {
        fillScenario(*t.model, {40, 30, 20, 10}, 4,
                     std::vector<std::vector<std::int16_t>>(rows, {50, 60, 70, 80}));
        likely.computePosteriorTable();
        EXPECT_EQ(likely.posteriorTable.size(), std::size_t{1} << rows);
        EXPECT_EQ(likely.tableSize, static_cast<double>(1 << rows));
    }
}

}  // namespace
}  // namespace orvex
