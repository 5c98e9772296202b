#include "diagnosis/modLikely.h"

#include <algorithm>


namespace orvex {

std::vector<bool> modLikely::patternToSymptoms(std::int64_t k, int n) {
    std::vector<bool> present(static_cast<std::size_t>(std::max(n, 0)));
    std::int64_t x = k;
    for (int t = 0; t < n; ++t) {
        present[n - 1 - t] = x % 2 != 0;  // the lowest bit belongs to the last symptom row
        x /= 2;
    }
    return present;
}

void modLikely::computePosteriorTable() {
    const modDisease& disease = disease_;
    const int n = disease.symptomRowCount;
    const BaseRateRow& base = disease.currentBaseRates();
    const int diseases = disease.diseaseCount;
    // The scenario check makes the vocabulary name every disease of the base-rate row; the cap
    // only keeps a direct call from writing past the per-disease arrays.
    const int rated = std::min<int>(base.count, diseases);
    const std::int64_t size = std::int64_t{1} << n;

    tableSize = static_cast<double>(size);
    posteriorTable.assign(static_cast<std::size_t>(size), PosteriorEntry{});
    for (std::int64_t k = 0; k < size; ++k) {
        std::vector<bool> present = patternToSymptoms(k, n);
        PosteriorEntry& entry = posteriorTable[static_cast<std::size_t>(k)];
        entry.likelihood.assign(diseases, 0.0);
        entry.otherJoint.assign(diseases, 0.0);
        entry.posterior.assign(diseases, 0.0);

        for (int d = 0; d < rated; ++d) {
            double likelihood = 1.0;
            for (int s = 0; s < n; ++s) {
                int p = disease.symptomRows[s].probabilities[d];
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
}

}  // namespace orvex
