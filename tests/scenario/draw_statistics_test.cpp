// Over many draws with a fixed seed, the patients' diseases follow the base rates and their
// symptoms the disease-symptom probabilities; draws made within one millisecond are independent.
#include <gtest/gtest.h>

#include <cmath>

#include "scenario_fixture.h"

namespace orvex {
namespace {

using testing::TestModel;

// The demo's Clinic: base rates 40, 30, 20, 10 and six symptom rows.
void enterClinic(TestModel& t) {
    testing::enterScenario(t, "jo", "Clinic", 0, true);
    ASSERT_EQ(t.harness->model.disease.currentBaseRates().rates,
              (std::vector<std::int16_t>{40, 30, 20, 10}));
}

// Pearson's statistic of observed counts against expected probabilities.
double chiSquare(const std::vector<int>& observed, const std::vector<double>& probabilities,
                 int draws) {
    double sum = 0;
    for (std::size_t i = 0; i < observed.size(); ++i) {
        double expected = draws * probabilities[i];
        sum += (observed[i] - expected) * (observed[i] - expected) / expected;
    }
    return sum;
}

TEST(DrawStatistics, DiseasesFollowTheBaseRates) {
    TestModel t(TestModel::demo, 2024);
    enterClinic(t);
    constexpr int draws = 20000;
    std::vector<int> seen(4);
    for (int i = 0; i < draws; ++i) {
        t.harness->model.patient.drawDisease();
        ++seen.at(t.harness->model.patient.currentDisease);
    }
    EXPECT_LT(chiSquare(seen, {0.4, 0.3, 0.2, 0.1}, draws), 16.27);  // 3 degrees, p = 0.001
}

TEST(DrawStatistics, RatesShortOfTheDrawKeepThePreviousDiseaseAsOftenAsTheyFallShort) {
    TestModel t(TestModel::demo, 77);
    enterClinic(t);
    t.harness->model.disease.baseRateRows[0] = {"Clinic", 3, {30, 30, 30}};
    constexpr int draws = 20000;
    std::vector<int> seen(3);
    for (int i = 0; i < draws; ++i) {
        t.harness->model.patient.currentDisease = 1;
        t.harness->model.patient.drawDisease();
        ++seen.at(t.harness->model.patient.currentDisease);
    }
    // Draws of 91 to 100 keep disease 1.
    EXPECT_LT(chiSquare(seen, {0.3, 0.4, 0.3}, draws), 13.82);  // 2 degrees, p = 0.001
}

TEST(DrawStatistics, SymptomsFollowTheProbabilitiesOfTheDisease) {
    TestModel t(TestModel::demo, 99);
    enterClinic(t);
    const modDisease& disease = t.harness->model.disease;
    constexpr int draws = 5000;
    double statistic = 0;
    int cells = 0;
    for (std::int16_t d = 0; d < 4; ++d) {
        std::vector<int> present(disease.symptomRowCount);
        for (int i = 0; i < draws; ++i) {
            t.harness->model.patient.currentDisease = d;
            t.harness->model.patient.drawSymptoms();
            for (int s = 0; s < disease.symptomRowCount; ++s)
                present[s] += t.harness->model.patient.patientSymptoms[s].present;
        }
        for (int s = 0; s < disease.symptomRowCount; ++s) {
            double p = disease.symptomRows[s].probabilities[d] / 100.0;
            double expected = draws * p;
            statistic += (present[s] - expected) * (present[s] - expected) / (expected * (1 - p));
            ++cells;
        }
    }
    ASSERT_EQ(cells, 24);
    EXPECT_LT(statistic, 51.18);  // 24 degrees, p = 0.001
}

// Counts how often two draws in a row come out the same while the tick counter stands still,
// against the chance of that for independent draws: within four standard deviations.
template <class Draw>
void expectChanceAgreement(TestModel& t, Draw draw, double chanceEqual) {
    constexpr int pairs = 5000;
    t.host.ticks = 123456;  // the same millisecond throughout
    int equal = 0;
    for (int i = 0; i < pairs; ++i) equal += draw() == draw();
    double mean = pairs * chanceEqual, spread = std::sqrt(pairs * chanceEqual * (1 - chanceEqual));
    EXPECT_LT(equal, mean + 4 * spread);
    EXPECT_GT(equal, mean - 4 * spread);
}

TEST(DrawStatistics, TwoDrawsInTheSameMillisecondAgreeOnlyByChance) {
    TestModel t(TestModel::demo, 5);
    enterClinic(t);
    modPatient& patient = t.harness->model.patient;
    expectChanceAgreement(
        t,
        [&] {
            patient.drawDisease();
            return patient.currentDisease;
        },
        0.4 * 0.4 + 0.3 * 0.3 + 0.2 * 0.2 + 0.1 * 0.1);

    double chanceEqual = 1;
    for (const SymptomRow& row : t.harness->model.disease.symptomRows) {
        double p = row.probabilities[0] / 100.0;
        chanceEqual *= p * p + (1 - p) * (1 - p);
    }
    expectChanceAgreement(
        t,
        [&] {
            patient.currentDisease = 0;
            patient.drawSymptoms();
            return patient.symptomPattern;
        },
        chanceEqual);
}

}  // namespace
}  // namespace orvex
