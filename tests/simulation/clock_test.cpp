// The simulated clock: its display and the monitor's time axis.
#include <gtest/gtest.h>

#include "support/model_run.h"

namespace orvex {
namespace {

using testing::TestModel;

// The hour is taken modulo 12 and a remainder of 0 is shown as 12, so 13 gives "01" and both 0 and
// 24 give "12". Nothing marks morning or afternoon.
TEST(FormatClock, ShowsTwelveHourDialTime) {
    struct {
        std::int16_t hour, minute;
        const char* text;
    } cases[] = {{1, 0, "01:00"},   {13, 5, "01:05"},  {0, 0, "12:00"}, {12, 0, "12:00"},
                 {21, 30, "09:30"}, {10, 59, "10:59"}, {24, 7, "12:07"}};
    for (const auto& c : cases)
        EXPECT_EQ(modClock::formatClock(c.hour, c.minute), c.text) << c.hour << ":" << c.minute;
}

// The marks are an eighth of the simulated span apart, in whole minutes. Rate 4 and length 5 give
// 4 x 5 x 60 = 1200 minutes, so a mark every 150: 01:00 is followed by 03:30.
TEST(StartClock, LabelsTheSevenMarksOfTheTimeAxis) {
    struct {
        std::int16_t hour, minute, rate, length;
        std::vector<std::string> labels;
    } cases[] = {
        {1, 0, 4, 5, {"03:30", "06:00", "08:30", "11:00", "01:30", "04:00", "06:30"}},
        // 60 minutes do not divide by 8: a mark every 7 minutes
        {1, 0, 1, 1, {"01:07", "01:14", "01:21", "01:28", "01:35", "01:42", "01:49"}},
        {11, 45, 2, 1, {"12:00", "12:15", "12:30", "12:45", "01:00", "01:15", "01:30"}},
    };
    for (const auto& c : cases) {
        TestModel t;
        // startClock takes the hour and minute by reference and may change them, so it gets copies
        // and not the constant case.
        std::int16_t hour = c.hour, minute = c.minute;
        t.harness->model.clock.startClock(hour, minute, c.rate, c.length);
        std::vector<std::string> labels;
        for (const auto& label : t.harness->main().lblX) labels.push_back(label.caption());
        EXPECT_EQ(labels, c.labels) << c.hour << ":" << c.minute;
        EXPECT_EQ(t.harness->model.clock.totalMinutes, c.rate * c.length * 60.0);
    }
}

TEST(StartClock, HourZeroBecomesTwelveForTheCaller) {
    TestModel t;
    // Set before startClock, which keeps the current tick count as the start of real time.
    t.host.ticks = 4711;
    std::int16_t hour = 0, minute = 0;
    t.harness->model.clock.startClock(hour, minute, 1, 1);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(t.harness->model.clock.clockHour, 12);
    EXPECT_EQ(t.harness->model.clock.realStartMs, 4711u);
    EXPECT_EQ(t.harness->main().lblX[0].caption(), "12:07");
}

}  // namespace
}  // namespace orvex
