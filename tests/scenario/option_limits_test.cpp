// The option ranges: each bound is accepted, one past it refused with a message naming the place,
// the field and the range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scenario/option_limits.h"

namespace orvex {
namespace {

// Both ends of a range belong to it. 327.5 is refused for HealAward although its whole part is
// 327, so the value is judged before any rounding down. NaN compares false with every bound, so a
// plain test for below or above would let it through.
TEST(OptionLimits, BoundsAreKeptAndOnePastThemIsRefused) {
    struct {
        const char* field;
        double value;
        bool refused;
    } cases[] = {
        {"HealAward", 0, false},
        {"HealAward", 327, false},
        {"HealAward", 327.5, true},
        {"HealAward", 400, true},
        {"HealAward", -1, true},
        {"MaxBeliefCost", 32767, false},
        {"MaxBeliefCost", 100000, true},
        {"TestCost", -0.5, true},
        {"TestCost", 25, false},
        {"InitScore", 999'999'000, false},
        {"InitScore", -1'000'000'000, false},
        {"InitScore", 2'147'480'000, true},
        {"InitScore", std::nan(""), true},
        {"InitScore", std::numeric_limits<double>::infinity(), true},
        {"TestBuffer", 1e12, false},  // no range of its own
    };
    // An accepted value gives an empty text, so a text that is not empty means a refusal.
    for (const auto& c : cases)
        EXPECT_EQ(!optionRangeFault("Options screen", c.field, c.value).empty(), c.refused)
            << c.field << " " << c.value;
}

TEST(OptionLimits, TheRefusalNamesThePlaceTheFieldAndTheRange) {
    EXPECT_EQ(optionRangeFault("Options screen", "HealAward", 400),
              "Options screen, Heal Award (HealAward): 400 is outside 0 to 327.");
    // The refused number is written with all its digits, not in exponent form, so that it can be
    // compared with the range beside it.
    EXPECT_EQ(optionRangeFault("tblAppDefault, Clinic", "InitScore", 9999999999.0),
              "tblAppDefault, Clinic, Initial Score (InitScore): 9999999999 is outside "
              "-1000000000 to 1000000000.");
    // NaN has no digits to show, so words take the place of the number while the rest of the
    // sentence keeps its form.
    EXPECT_EQ(optionRangeFault("Options screen", "TestCost", std::nan("")),
              "Options screen, Test Cost (TestCost): a value that is not a finite number is "
              "outside 0 to 32767.");
}

}  // namespace
}  // namespace orvex
