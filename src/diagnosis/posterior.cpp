#include "diagnosis/posterior.h"

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>

namespace orvex {

// Left unset: the computation writes every value, and clearing the block first took a sixth of
// the time of a whole table.
PosteriorTable::PosteriorTable(std::size_t patterns, int diseases)
    : valueCount_(patterns * 3 * static_cast<std::size_t>(diseases)),
      values_(std::make_unique_for_overwrite<double[]>(valueCount_)), patterns_(patterns),
      diseases_(diseases) {}

namespace {

// Fills every value of every pattern. R is the number of rated diseases when it is known at
// compile time, so the per-disease loops unroll and their divisions overlap; 0 when it is not.
template <int R>
void fillPatterns(double* entry, std::size_t diseases, std::size_t rated, int n,
                  const double* factor, const double* rate) {
    using Row = std::conditional_t<(R > 0), std::array<double, R>, std::vector<double>>;
    const std::size_t r = R > 0 ? R : rated;
    Row ones{};
    if constexpr (R == 0) ones.resize(r);
    std::fill(ones.begin(), ones.end(), 1.0);

    // partial[j]: the likelihood of the first j symptom rows of the current pattern. From one
    // pattern to the next only the rows from its lowest set bit on change, so each prefix is
    // multiplied out once for all the patterns that share it. The likelihood still grows row by
    // row from the first, so every value comes out exactly as the pattern-by-pattern product.
    std::vector<Row> partial(static_cast<std::size_t>(n) + 1, ones);
    Row zeros{};
    if constexpr (R == 0) zeros.resize(r);
    Row likelihood = ones, joint = zeros, other = zeros, rates = zeros;
    std::copy_n(rate, r, rates.begin());  // beside the other rows, where the loops read them

    const std::size_t size = std::size_t{1} << n;
    for (std::size_t k = 0; k < size; ++k, entry += 3 * diseases) {
        const int changed = k == 0 ? 1 : n - std::countr_zero(k);
        likelihood = partial[changed - 1];
        for (int j = changed; j <= n; ++j) {
            const std::size_t present = (k >> (n - j)) & 1;
            const double* f = factor + (2 * static_cast<std::size_t>(j - 1) + present) * r;
#pragma GCC unroll 4
            for (std::size_t d = 0; d < r; ++d) likelihood[d] = f[d] * likelihood[d] / 100;
            partial[j] = likelihood;
        }

        double* otherJoint = entry + diseases;
        double* posterior = entry + 2 * diseases;
#pragma GCC unroll 4
        for (std::size_t d = 0; d < r; ++d) joint[d] = rates[d] * likelihood[d] / 100;
        // The sums of every disease side by side, each still taken over the others in order.
        other = zeros;
#pragma GCC unroll 4
        for (std::size_t e = 0; e < r; ++e)
#pragma GCC unroll 4
            for (std::size_t d = 0; d < r; ++d) other[d] = d != e ? joint[e] + other[d] : other[d];
#pragma GCC unroll 4
        for (std::size_t d = 0; d < r; ++d) {
            double total = other[d] + joint[d];
            double quotient = joint[d] / total;  // not used when total is 0
            entry[d] = likelihood[d];
            otherJoint[d] = other[d];
            posterior[d] = total == 0 ? 0 : quotient;
        }
        for (std::size_t d = r; d < diseases; ++d) entry[d] = otherJoint[d] = posterior[d] = 0;
    }
}

}  // namespace

PosteriorTable computePosteriorTable(const BaseRateRow& base,
                                     std::span<const SymptomRow> symptomRows, int diseaseCount) {
    const int n = static_cast<int>(symptomRows.size());
    const int diseases = std::max(diseaseCount, 0);
    // The scenario check makes the vocabulary name every disease of the base-rate row; the cap
    // only keeps a direct call from writing past the per-disease values.
    const int rated = std::clamp<int>(base.count, 0, diseases);
    PosteriorTable table(std::size_t{1} << n, diseases);

    const auto r = static_cast<std::size_t>(rated);
    // factor[(2s + present) * r + d]: the percentage that symptom row s contributes for disease d.
    std::vector<double> factor(2 * static_cast<std::size_t>(n) * r);
    for (int s = 0; s < n; ++s)
        for (std::size_t d = 0; d < r; ++d) {
            int p = symptomRows[s].probabilities[d];
            factor[2 * s * r + d] = 100 - p;
            factor[(2 * s + 1) * r + d] = p;
        }
    std::vector<double> rate(r);
    for (std::size_t d = 0; d < r; ++d) rate[d] = base.rates[d];

    const auto all = static_cast<std::size_t>(diseases);
    double* first = table.values_.get();
    switch (rated) {
    case 1: fillPatterns<1>(first, all, r, n, factor.data(), rate.data()); break;
    case 2: fillPatterns<2>(first, all, r, n, factor.data(), rate.data()); break;
    case 3: fillPatterns<3>(first, all, r, n, factor.data(), rate.data()); break;
    case 4: fillPatterns<4>(first, all, r, n, factor.data(), rate.data()); break;
    default: fillPatterns<0>(first, all, r, n, factor.data(), rate.data()); break;
    }
    return table;
}

std::vector<double> posteriorGivenSeen(const BaseRateRow& base,
                                       std::span<const SymptomRow> symptomRows, int diseaseCount,
                                       std::span<const std::optional<bool>> seen) {
    const std::size_t diseases = static_cast<std::size_t>(std::max(diseaseCount, 0));
    const std::size_t rated =
        static_cast<std::size_t>(std::clamp<int>(base.count, 0, diseaseCount));
    std::vector<double> posterior(diseases, 0.0);
    // The same steps, in the same order, as the table takes for a pattern, over the rows seen.
    std::vector<double> likelihood(rated, 1.0), joint(rated), other(rated, 0.0);
    const std::size_t rows = std::min(symptomRows.size(), seen.size());
    for (std::size_t s = 0; s < rows; ++s) {
        if (!seen[s]) continue;
        for (std::size_t d = 0; d < rated; ++d) {
            const int p = symptomRows[s].probabilities[d];
            const double f = *seen[s] ? p : 100 - p;
            likelihood[d] = f * likelihood[d] / 100;
        }
    }
    for (std::size_t d = 0; d < rated; ++d)
        joint[d] = static_cast<double>(base.rates[d]) * likelihood[d] / 100;
    for (std::size_t e = 0; e < rated; ++e)
        for (std::size_t d = 0; d < rated; ++d)
            if (d != e) other[d] = joint[e] + other[d];
    for (std::size_t d = 0; d < rated; ++d) {
        const double total = other[d] + joint[d];
        posterior[d] = total == 0 ? 0 : joint[d] / total;
    }
    return posterior;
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
