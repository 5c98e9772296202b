// Binned calibration and the Brier score, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "report/calibration.h"

namespace orvex::report {
namespace {

TEST(Calibration, BeliefsFallIntoTheirBinsWithTheShareThatWasActual) {
    // Bin [0.6, 0.7): 0.6 (actual), 0.65 (not), 0.69 (actual) -> mean 0.6467, share 2/3.
    // Bin [0.9, 1.0]: 1.0 (actual), 0.9 (actual) -> mean 0.95, share 1.
    // Bin [0.0, 0.1): 0.0 (not), 0.05 (actual) -> mean 0.025, share 0.5.
    const std::vector<Forecast> forecasts{{0.6, true}, {0.65, false}, {0.69, true}, {1.0, true},
                                          {0.9, true}, {0.0, false},  {0.05, true}};
    const auto bins = calibrationBins(forecasts, 10);
    ASSERT_EQ(bins.size(), 10u);
    EXPECT_DOUBLE_EQ(bins[6].from, 0.6);
    EXPECT_DOUBLE_EQ(bins[6].to, 0.7);
    struct {
        int bin, count;
        double meanBelief, shareActual;
    } expected[] = {
        {0, 2, 0.025, 0.5}, {6, 3, 1.94 / 3, 2.0 / 3}, {9, 2, 0.95, 1.0},
        {5, 0, 0.0, 0.0},   {1, 0, 0.0, 0.0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.bin);
        EXPECT_EQ(bins[e.bin].count, e.count);
        EXPECT_NEAR(bins[e.bin].meanBelief, e.meanBelief, 1e-12);
        EXPECT_NEAR(bins[e.bin].shareActual, e.shareActual, 1e-12);
    }
    int total = 0;
    for (const auto& b : bins) total += b.count;
    EXPECT_EQ(total, 7);
}

TEST(Calibration, EveryMeterValueOnABinEdgeOpensThatBin) {
    // Beliefs come from meters in whole hundredths: k / 100 for k = 0..100, eleven bins' edges
    // among them; each edge value must open its bin, 1.00 closing the last.
    std::vector<Forecast> forecasts;
    for (int k = 0; k <= 100; ++k) forecasts.push_back({k / 100.0, false});
    const auto bins = calibrationBins(forecasts, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(bins[i].count, i == 9 ? 11 : 10) << i;
    const auto five = calibrationBins({{0.2, true}, {0.4, false}, {0.39, false}}, 5);
    EXPECT_EQ(five[1].count, 2);
    EXPECT_EQ(five[2].count, 1);
}

TEST(Calibration, BrierScoreIsTheMeanSquaredDistanceFromWhatHappened) {
    struct {
        std::vector<Forecast> forecasts;
        double brier;
    } cases[] = {
        {{{1.0, true}, {0.0, false}}, 0.0},
        {{{0.5, true}, {0.5, false}}, 0.25},
        // (0.8 - 1)^2 = 0.04, (0.3 - 0)^2 = 0.09, (0.6 - 0)^2 = 0.36: mean 0.49 / 3.
        {{{0.8, true}, {0.3, false}, {0.6, false}}, 0.49 / 3},
        {{{0.0, true}}, 1.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(brierScore(c.forecasts), c.brier, 1e-12);
    EXPECT_TRUE(std::isnan(brierScore({})));
}

}  // namespace
}  // namespace orvex::report
