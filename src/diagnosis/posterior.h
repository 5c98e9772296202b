// The probability of every disease given every symptom pattern of a scenario, by Bayes' rule with
// the base rates as priors and the symptoms independent given the disease.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "scenario/scenario_tables.h"

namespace orvex {

// Indexed by symptom pattern k (the first symptom row is the highest bit) and disease position d.
// All values of a pattern sit together in one block, so the table is one allocation however many
// patterns it holds.
class PosteriorTable {
public:
    PosteriorTable() = default;

    std::size_t size() const { return patterns_; }
    int diseaseCount() const { return diseases_; }

    // Probability of pattern k given disease d.
    double likelihood(std::size_t k, int d) const { return values_[at(k) + d]; }
    // Joint probability of pattern k and a disease other than d.
    double otherJoint(std::size_t k, int d) const { return values_[at(k) + diseases_ + d]; }
    // Probability of disease d given pattern k.
    double posterior(std::size_t k, int d) const { return values_[at(k) + 2 * diseases_ + d]; }

    // What the table holds in memory, for the benchmark.
    std::size_t allocatedBytes() const { return valueCount_ * sizeof(double); }

private:
    friend PosteriorTable computePosteriorTable(const BaseRateRow&, std::span<const SymptomRow>,
                                                int);
    PosteriorTable(std::size_t patterns, int diseases);

    std::size_t at(std::size_t k) const { return k * 3 * static_cast<std::size_t>(diseases_); }

    std::size_t valueCount_ = 0;
    std::unique_ptr<double[]> values_;
    std::size_t patterns_ = 0;
    int diseases_ = 0;
};

// The table for every pattern of the given symptom rows: 2^n patterns for n rows, diseaseCount
// diseases each. Only the first min(base.count, diseaseCount) diseases are computed; the others
// stay 0 (a consistent scenario rates exactly the diseases it names).
PosteriorTable computePosteriorTable(const BaseRateRow& base,
                                     std::span<const SymptomRow> symptomRows, int diseaseCount);

// The probability of each disease given only the symptoms whose test results were seen: seen[s]
// is the result of symptom row s (true present), or empty while it had not been shown. A symptom
// not seen drops out, since its two likelihoods sum to one; with every row seen the values are
// exactly the table's for that pattern, with none seen the base rates in proportion. Returns
// diseaseCount values; diseases beyond the rated ones are 0, and every value is 0 when no rated
// disease can show what was seen. Rows of `seen` past the symptom rows are ignored, missing ones
// count as not seen.
std::vector<double> posteriorGivenSeen(const BaseRateRow& base,
                                       std::span<const SymptomRow> symptomRows, int diseaseCount,
                                       std::span<const std::optional<bool>> seen);

// The symptoms of pattern k over n rows, true meaning present; entry 0 is the highest bit.
std::vector<bool> patternToSymptoms(std::int64_t k, int n);

}  // namespace orvex
