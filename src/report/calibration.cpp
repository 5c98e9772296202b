/*
 * Compares stated beliefs with outcomes, as a table of bins and as a single score; both clamp
 * beliefs to 0..1 first.
 */
#include "report/calibration.h"

#include <algorithm>
#include <limits>

namespace orvex::report {

std::vector<CalibrationBin> calibrationBins(const std::vector<Forecast>& forecasts, int bins) {
    // Zero or a negative number would leave no bin to count into.
    bins = std::max(bins, 1);
    std::vector<CalibrationBin> out(bins);
    std::vector<int> hits(bins, 0);
    std::vector<double> sums(bins, 0.0);
    for (int i = 0; i < bins; ++i) {
        out[i].from = static_cast<double>(i) / bins;
        out[i].to = static_cast<double>(i + 1) / bins;
    }
    for (const Forecast& f : forecasts) {
        // The small addition below lifts products that rounding left just under an edge: 0.29 *
        // 100 gives 28.999..., which would otherwise land in bin 28.
        const double belief = std::clamp(f.belief, 0.0, 1.0);
        // A belief on a bin's edge belongs to the bin it opens; 1 to the last bin.
        int i = static_cast<int>(belief * bins + 1e-9);
        // With 10 bins a belief of 1 gives index 10, brought back to 9.
        i = std::min(i, bins - 1);
        ++out[i].count;
        sums[i] += belief;
        hits[i] += f.actual ? 1 : 0;
    }
    for (int i = 0; i < bins; ++i) {
        // An empty bin keeps its zeros instead of dividing by zero; count tells it from a true
        // zero.
        if (out[i].count == 0) continue;
        out[i].meanBelief = sums[i] / out[i].count;
        out[i].shareActual = static_cast<double>(hits[i]) / out[i].count;
    }
    return out;
}

double brierScore(const std::vector<Forecast>& forecasts) {
    if (forecasts.empty()) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (const Forecast& f : forecasts) {
        const double d = std::clamp(f.belief, 0.0, 1.0) - (f.actual ? 1.0 : 0.0);
        sum += d * d;
    }
    return sum / forecasts.size();
}

}  // namespace orvex::report
