// How well stated beliefs match how often the disease believed in was the actual one: beliefs
// binned by value against the share of them that named the actual disease, and the Brier score.
#pragma once

#include <vector>

namespace orvex::report {

struct Forecast {
    double belief = 0;  // the stated probability, 0..1
    bool actual = false;
};

struct CalibrationBin {
    double from = 0, to = 0;  // the bin holds beliefs in [from, to); the last one also holds `to`
    int count = 0;
    double meanBelief = 0;   // of the beliefs in the bin
    double shareActual = 0;  // of those beliefs, the share that named the actual disease
};

// `bins` equal bins over 0..1, empty ones included (count 0). Beliefs outside 0..1 are clamped.
std::vector<CalibrationBin> calibrationBins(const std::vector<Forecast>& forecasts, int bins = 10);

// The mean of (belief - outcome)^2, outcome 1 for the actual disease and 0 otherwise: 0 is
// perfect, 0.25 is what a belief of one half everywhere earns. None (NaN) without forecasts.
double brierScore(const std::vector<Forecast>& forecasts);

}  // namespace orvex::report
