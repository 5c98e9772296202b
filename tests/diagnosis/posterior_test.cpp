// The table of disease probabilities for every symptom pattern of the scenario.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "diagnosis/posterior.h"
#include "scenario/scenario_tables.h"

namespace orvex {
namespace {

// The scenario's tables as the loaders leave them.
struct Scenario {
    BaseRateRow base;
    std::vector<SymptomRow> rows;
    int diseaseCount = 0;
};

Scenario makeScenario(std::vector<std::int16_t> rates, int diseaseCount,
                      std::vector<std::vector<std::int16_t>> rows) {
    Scenario scenario{{"Ward", static_cast<std::int16_t>(rates.size()), rates}, {}, diseaseCount};
    for (auto& row : rows)
        scenario.rows.push_back({false, static_cast<std::int16_t>(row.size()), row});
    return scenario;
}

PosteriorTable compute(const Scenario& scenario) {
    return computePosteriorTable(scenario.base, scenario.rows, scenario.diseaseCount);
}

TEST(PatternToSymptoms, TheFirstSymptomIsTheHighestBit) {
    struct Case {
        std::int64_t k;
        int n;
        std::vector<bool> present;
    };
    const Case cases[] = {
        {2, 2, {true, false}},
        {1, 2, {false, true}},
        {0, 3, {false, false, false}},
        {5, 3, {true, false, true}},
        {7, 3, {true, true, true}},
        {1, 1, {true}},
        {0, 0, {}},
        {16384,
         15,
         {true, false, false, false, false, false, false, false, false, false, false, false, false,
          false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(patternToSymptoms(c.k, c.n), c.present) << c.k << " of " << c.n;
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
        PosteriorTable table = compute(makeScenario(c.rates, 2, {c.probabilities}));
        ASSERT_EQ(table.size(), 2u);
        ASSERT_EQ(table.diseaseCount(), 2);
        const std::size_t present = 1, absent = 0;
        double p0 = c.probabilities[0] / 100.0, p1 = c.probabilities[1] / 100.0;
        double b0 = c.rates[0] / 100.0, b1 = c.rates[1] / 100.0;
        for (int d = 0; d < 2; ++d) {
            SCOPED_TRACE(d);
            EXPECT_NEAR(table.posterior(present, d), c.present[d], 1e-12);
            EXPECT_NEAR(table.posterior(absent, d), c.absent[d], 1e-12);
        }
        EXPECT_NEAR(table.likelihood(present, 0), p0, 1e-12);
        EXPECT_NEAR(table.likelihood(present, 1), p1, 1e-12);
        EXPECT_NEAR(table.likelihood(absent, 0), 1 - p0, 1e-12);
        EXPECT_NEAR(table.likelihood(absent, 1), 1 - p1, 1e-12);
        // The joint probability of the pattern with the other disease.
        EXPECT_NEAR(table.otherJoint(present, 0), b1 * p1, 1e-12);
        EXPECT_NEAR(table.otherJoint(present, 1), b0 * p0, 1e-12);
        EXPECT_NEAR(table.otherJoint(absent, 0), b1 * (1 - p1), 1e-12);
        EXPECT_NEAR(table.otherJoint(absent, 1), b0 * (1 - p0), 1e-12);
    }
}

// Bayes' rule written out for one pattern, the symptoms read from the bits directly.
std::vector<double> directPosterior(const Scenario& scenario, std::int64_t pattern) {
    const BaseRateRow& base = scenario.base;
    const int n = static_cast<int>(scenario.rows.size());
    std::vector<double> joint(base.count);
    double total = 0;
    for (int d = 0; d < base.count; ++d) {
        double likelihood = 1;
        for (int s = 0; s < n; ++s) {
            double p = scenario.rows[s].probabilities[d] / 100.0;
            likelihood *= (pattern >> (n - 1 - s)) & 1 ? p : 1 - p;
        }
        joint[d] = base.rates[d] / 100.0 * likelihood;
        total += joint[d];
    }
    std::vector<double> posterior(scenario.diseaseCount, 0.0);
    for (int d = 0; d < base.count; ++d) posterior[d] = total == 0 ? 0 : joint[d] / total;
    return posterior;
}

TEST(ComputePosteriorTable, EveryEntryAgreesWithBayesRuleOverAllPatterns) {
    // Base rates off 100 and one of them 0; a row certain for disease 0, a row never present,
    // and four vocabulary names for three rated diseases.
    const Scenario scenario = makeScenario({50, 0, 25}, 4,
                                           {{90, 30, 60},
                                            {100, 50, 20},
                                            {0, 0, 0},
                                            {35, 80, 5},
                                            {50, 50, 50},
                                            {10, 95, 70},
                                            {60, 40, 100},
                                            {25, 75, 45}});
    PosteriorTable table = compute(scenario);
    ASSERT_EQ(table.size(), 256u);
    ASSERT_EQ(table.diseaseCount(), 4);
    int impossible = 0;
    for (std::size_t k = 0; k < 256; ++k) {
        SCOPED_TRACE(k);
        std::vector<double> expected = directPosterior(scenario, static_cast<std::int64_t>(k));
        double sum = 0;
        for (int d = 0; d < 4; ++d) {
            EXPECT_NEAR(table.posterior(k, d), expected[d], 1e-12) << "disease " << d;
            sum += table.posterior(k, d);
        }
        EXPECT_EQ(table.posterior(k, 1), 0.0);   // base rate 0
        EXPECT_EQ(table.likelihood(k, 3), 0.0);  // no base rate at all: left at 0
        EXPECT_EQ(table.otherJoint(k, 3), 0.0);
        EXPECT_EQ(table.posterior(k, 3), 0.0);
        // Row 2 never present (bit 5); row 1 certain for disease 0 (bit 6), row 6 for disease 2
        // (bit 1).
        bool neverPresentIsPresent = (k >> 5) & 1;
        bool firstCertainAbsent = !((k >> 6) & 1), secondCertainAbsent = !((k >> 1) & 1);
        if (firstCertainAbsent) {
            EXPECT_EQ(table.likelihood(k, 0), 0.0);
        }
        if (secondCertainAbsent) {
            EXPECT_EQ(table.likelihood(k, 2), 0.0);
        }
        if (neverPresentIsPresent || (firstCertainAbsent && secondCertainAbsent)) {
            ++impossible;  // no disease with a base rate can produce it
            for (int d = 0; d < 4; ++d) EXPECT_EQ(table.posterior(k, d), 0.0);
        } else {
            EXPECT_NEAR(sum, 1.0, 1e-12);  // not rescaled, yet a distribution over the diseases
        }
    }
    EXPECT_EQ(impossible, 128 + 32);
}

// The table computed pattern by pattern, each product and quotient in the order the rule is
// written: the shape the table had before the products of leading rows were shared.
struct ReferenceEntry {
    std::vector<double> likelihood, otherJoint, posterior;
};

std::vector<ReferenceEntry> referenceTable(const Scenario& scenario) {
    const BaseRateRow& base = scenario.base;
    const int n = static_cast<int>(scenario.rows.size());
    const int diseases = scenario.diseaseCount;
    const int rated = std::min<int>(base.count, diseases);
    const std::int64_t size = std::int64_t{1} << n;
    std::vector<ReferenceEntry> table(static_cast<std::size_t>(size));
    for (std::int64_t k = 0; k < size; ++k) {
        std::vector<bool> present = patternToSymptoms(k, n);
        ReferenceEntry& entry = table[static_cast<std::size_t>(k)];
        entry.likelihood.assign(diseases, 0.0);
        entry.otherJoint.assign(diseases, 0.0);
        entry.posterior.assign(diseases, 0.0);
        for (int d = 0; d < rated; ++d) {
            double likelihood = 1.0;
            for (int s = 0; s < n; ++s) {
                int p = scenario.rows[s].probabilities[d];
                double f = present[s] ? p : 100 - p;
                likelihood = f * likelihood / 100;
            }
            entry.likelihood[d] = likelihood;
        }
        for (int d = 0; d < rated; ++d) {
            double other = 0;
            for (int e = 0; e < rated; ++e)
                if (e != d) other = base.rates[e] * entry.likelihood[e] / 100 + other;
            entry.otherJoint[d] = other;
            double joint = base.rates[d] * entry.likelihood[d] / 100;
            double total = other + joint;
            entry.posterior[d] = total == 0 ? 0 : joint / total;
        }
    }
    return table;
}

// Fifteen rows of percentages spread over 0..100 with awkward values (1, 99, 33, 67) and cells of
// 0 and 100: row 4 rules out diseases 0 and 1 when present and row 9 diseases 2 and 3 when
// absent, so a quarter of the patterns has no likely disease at all.
std::vector<std::vector<std::int16_t>> fifteenRows(int columns) {
    std::vector<std::vector<std::int16_t>> rows;
    for (int s = 0; s < 15; ++s) {
        std::vector<std::int16_t> row;
        for (int d = 0; d < columns; ++d) {
            int p = (s * 37 + d * 53 + 11) % 101;
            if (s == 4 && d < 2) p = 0;
            if (s == 9 && d >= 2) p = 100;
            if (s == 13 && d == 0) p = 100;
            if (s == 7 && d == 3) p = 0;
            if (s == 2 && d == 1) p = 1;
            if (s == 12 && d == 2) p = 99;
            if (s == 5) p = d % 2 == 0 ? 33 : 67;
            row.push_back(static_cast<std::int16_t>(p));
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(ComputePosteriorTable, EveryValueIsBitForBitThePatternByPatternProduct) {
    struct Case {
        const char* name;
        Scenario scenario;
    };
    const Case cases[] = {
        {"four rated, one rate 0", makeScenario({45, 0, 35, 20}, 4, fifteenRows(4))},
        {"rates off 100", makeScenario({33, 27, 1, 41}, 4, fifteenRows(4))},
        {"three rated of four named", makeScenario({50, 20, 30}, 4, fifteenRows(3))},
        {"more rated than named", makeScenario({40, 30, 20, 10}, 3, fifteenRows(4))},
        {"one symptom row", makeScenario({60, 40}, 2, {{80, 20}})},
        {"no symptom rows", makeScenario({60, 40}, 2, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PosteriorTable table = compute(c.scenario);
        std::vector<ReferenceEntry> reference = referenceTable(c.scenario);
        ASSERT_EQ(table.size(), reference.size());
        ASSERT_EQ(table.diseaseCount(), c.scenario.diseaseCount);
        // Bits, not values: a value that is merely close, or a 0 of the other sign, is a change.
        auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
        std::size_t differing = 0;
        for (std::size_t k = 0; k < reference.size(); ++k)
            for (int d = 0; d < c.scenario.diseaseCount; ++d) {
                const ReferenceEntry& want = reference[k];
                bool same = bits(table.likelihood(k, d)) == bits(want.likelihood[d]) &&
                            bits(table.otherJoint(k, d)) == bits(want.otherJoint[d]) &&
                            bits(table.posterior(k, d)) == bits(want.posterior[d]);
                if (!same && differing++ == 0)
                    ADD_FAILURE() << "first difference at pattern " << k << ", disease " << d
                                  << ": likelihood " << table.likelihood(k, d) << " vs "
                                  << want.likelihood[d] << ", otherJoint " << table.otherJoint(k, d)
                                  << " vs " << want.otherJoint[d] << ", posterior "
                                  << table.posterior(k, d) << " vs " << want.posterior[d];
            }
        EXPECT_EQ(differing, 0u);
    }
}

TEST(ComputePosteriorTable, TheTableFollowsTheNumberOfSymptomRows) {
    for (int rows : {15, 3, 1, 0}) {
        PosteriorTable table = compute(makeScenario(
            {40, 30, 20, 10}, 4, std::vector<std::vector<std::int16_t>>(rows, {50, 60, 70, 80})));
        EXPECT_EQ(table.size(), std::size_t{1} << rows);
        EXPECT_EQ(table.diseaseCount(), 4);
    }
}

// The probability given only the results seen, for a two-disease scenario worked by hand: rates
// 60 and 40, symptom row 1 present with 80 and 20, row 2 with 30 and 90.
TEST(PosteriorGivenSeen, WorkedCasesOfWhatWasSeen) {
    const Scenario scenario = makeScenario({60, 40}, 3, {{80, 20}, {30, 90}});
    using Seen = std::vector<std::optional<bool>>;
    struct Case {
        Seen seen;
        std::vector<double> posterior;
    };
    const Case cases[] = {
        {{std::nullopt, std::nullopt}, {0.6, 0.4, 0}},
        {{}, {0.6, 0.4, 0}},
        {{true, std::nullopt}, {48.0 / 56, 8.0 / 56, 0}},
        {{false, std::nullopt}, {12.0 / 44, 32.0 / 44, 0}},
        {{std::nullopt, false}, {42.0 / 46, 4.0 / 46, 0}},
        {{true, false}, {33.6 / 34.4, 0.8 / 34.4, 0}},
        {{false, true}, {3.6 / 32.4, 28.8 / 32.4, 0}},
        // A result past the symptom rows changes nothing.
        {{true, std::nullopt, true}, {48.0 / 56, 8.0 / 56, 0}},
    };
    for (const Case& c : cases) {
        const auto p = posteriorGivenSeen(scenario.base, scenario.rows, 3, c.seen);
        ASSERT_EQ(p.size(), 3u);
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(p[d], c.posterior[d], 1e-12) << "case " << (&c - cases) << " d" << d;
    }
}

TEST(PosteriorGivenSeen, WhatNoRatedDiseaseCanShowGivesZeros) {
    const Scenario scenario = makeScenario({100, 0}, 2, {{0, 50}});
    const std::vector<std::optional<bool>> present{true};
    EXPECT_EQ(posteriorGivenSeen(scenario.base, scenario.rows, 2, present),
              (std::vector<double>{0, 0}));
}

// Every test seen is the whole pattern: the same value as the table's, to the last bit.
TEST(PosteriorGivenSeen, EverythingSeenIsTheTablesValue) {
    const Scenario scenario =
        makeScenario({37, 21, 42}, 4, {{83, 9, 51}, {3, 77, 60}, {50, 50, 1}, {99, 12, 45}});
    const PosteriorTable table = compute(scenario);
    for (std::size_t k = 0; k < table.size(); ++k) {
        const std::vector<bool> present = patternToSymptoms(static_cast<std::int64_t>(k), 4);
        const std::vector<std::optional<bool>> seen(present.begin(), present.end());
        const auto p = posteriorGivenSeen(scenario.base, scenario.rows, 4, seen);
        for (int d = 0; d < 4; ++d) EXPECT_EQ(p[d], table.posterior(k, d)) << k << " d" << d;
    }
}

}  // namespace
}  // namespace orvex
