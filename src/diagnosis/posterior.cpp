#include "diagnosis/posterior.h"

#include <algorithm>

namespace orvex {

PosteriorTable::PosteriorTable(std::size_t patterns, int diseases)
    : valueCount_(patterns * 3 * static_cast<std::size_t>(diseases)),
      values_(std::make_unique<double[]>(valueCount_)),
      patterns_(patterns),
      diseases_(diseases) {}

PosteriorTable computePosteriorTable(const BaseRateRow& base, std::span<const SymptomRow> symptomRows,
                                     int diseaseCount) {
    const int n = static_cast<int>(symptomRows.size());
    const int diseases = std::max(diseaseCount, 0);
    // The scenario check makes the vocabulary name every disease of the base-rate row; the cap
    // only keeps a direct call from writing past the per-disease values.
    const int rated = std::clamp<int>(base.count, 0, diseases);
    PosteriorTable table(std::size_t{1} << n, diseases);

    double* entry = table.values_.get();
    for (std::size_t k = 0; k < table.size(); ++k, entry += 3 * diseases) {
        std::vector<bool> present = patternToSymptoms(static_cast<std::int64_t>(k), n);
        double* likelihood = entry;
        double* otherJoint = entry + diseases;
        double* posterior = entry + 2 * diseases;
        std::fill_n(entry, 3 * diseases, 0.0);
        for (int d = 0; d < rated; ++d) {
            double value = 1.0;
            for (int s = 0; s < n; ++s) {
                int p = symptomRows[s].probabilities[d];
                double f = present[s] ? p : 100 - p;
                value = f * value / 100;
            }
            likelihood[d] = value;
        }
        for (int d = 0; d < rated; ++d) {
            double other = 0;
            for (int e = 0; e < rated; ++e)
                if (e != d) other = base.rates[e] * likelihood[e] / 100 + other;
            otherJoint[d] = other;
            double joint = base.rates[d] * likelihood[d] / 100;
            double total = other + joint;
            posterior[d] = total == 0 ? 0 : joint / total;
        }
    }
    return table;
}

std::vector<bool> patternToSymptoms(std::int64_t k, int n) {
    std::vector<bool> present(static_cast<std::size_t>(std::max(n, 0)));
    std::int64_t x = k;
    for (int t = 0; t < n; ++t) {
        present[n - 1 - t] = x % 2 != 0;  // the lowest bit belongs to the last symptom row
        x /= 2;
    }
    return present;
}

}  // namespace orvex
