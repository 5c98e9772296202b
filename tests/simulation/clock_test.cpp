// The simulated clock: its display, the monitor's time axis, and the time-up ending of an
// episode after exactly its simulated length.
#include <gtest/gtest.h>

#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;

TEST(FormatClock, ShowsTwelveHourDialTime) {
    struct { std::int16_t hour, minute; const char* text; } cases[] = {
        {1, 0, "01:00"}, {13, 5, "01:05"}, {0, 0, "12:00"}, {12, 0, "12:00"}, {21, 30, "09:30"},
        {10, 59, "10:59"}, {24, 7, "12:07"}};
    for (const auto& c : cases)
        EXPECT_EQ(modClock::formatClock(c.hour, c.minute), c.text) << c.hour << ":" << c.minute;
}

TEST(StartClock, LabelsTheSevenMarksOfTheTimeAxis) {
    struct { std::int16_t hour, minute, rate, length; std::vector<std::string> labels; } cases[] = {
        {1, 0, 4, 5, {"03:30", "06:00", "08:30", "11:00", "01:30", "04:00", "06:30"}},
        // 60 minutes do not divide by 8: a mark every 7 minutes
        {1, 0, 1, 1, {"01:07", "01:14", "01:21", "01:28", "01:35", "01:42", "01:49"}},
        {11, 45, 2, 1, {"12:00", "12:15", "12:30", "12:45", "01:00", "01:15", "01:30"}},
    };
    for (const auto& c : cases) {
        testing::TestApp t;
        std::int16_t hour = c.hour, minute = c.minute;
        t.app->clock.startClock(hour, minute, c.rate, c.length);
        std::vector<std::string> labels;
        for (const auto& label : t.app->main().lblX) labels.push_back(label.caption());
        EXPECT_EQ(labels, c.labels) << c.hour << ":" << c.minute;
        EXPECT_EQ(t.app->clock.totalMinutes, c.rate * c.length * 60.0);
    }
}

TEST(StartClock, HourZeroBecomesTwelveForTheCaller) {
    testing::TestApp t;
    t.host.ticks = 4711;
    std::int16_t hour = 0, minute = 0;
    t.app->clock.startClock(hour, minute, 1, 1);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(t.app->clock.clockHour, 12);
    EXPECT_EQ(t.app->clock.realStartMs, 4711u);
    EXPECT_EQ(t.app->main().lblX[0].caption(), "12:07");
}

TEST(ClockTick, CountsFromTheStartTimeAcrossTheDial) {
    struct { int hour, minute, ticks; const char* shown; int elapsedHours; } cases[] = {
        {0, 0, 60, "01:00", 1},     // starts at 12:00, the next hour is 01:00
        {1, 30, 40, "02:10", 0},
        {12, 59, 1, "01:00", 0},
        {8, 0, 185, "11:05", 3},
    };
    for (const auto& c : cases) {
        EpisodeRun r;
        r.setClock(4, 5, c.hour, c.minute);
        r.start();
        if (c.hour == 0) {
            EXPECT_EQ(r.main().lblClock.caption(), "12:00");
        }
        r.fireClock(c.ticks);
        EXPECT_EQ(r.main().lblClock.caption(), c.shown) << c.hour << ":" << c.minute;
        EXPECT_EQ(r.app().clock.elapsedMinutes, c.ticks);
        EXPECT_EQ(r.app().clock.elapsedHours(), c.elapsedHours);
    }
}

// Time is up after exactly rate x length x 60 ticks, whatever the start time.
TEST(ClockTick, TimeIsUpAfterExactlyTheEpisodesSimulatedLength) {
    struct { int hour, minute, rate, length, ticks; const char* atEnd; } cases[] = {
        {11, 0, 2, 1, 120, "01:00"},
        {1, 0, 11, 1, 660, "12:00"},
        {1, 0, 12, 1, 720, "01:00"},  // the dial shows the start time again, and only now
        {1, 0, 4, 5, 1200, "09:00"},
    };
    for (const auto& c : cases) {
        EpisodeRun r;
        r.setClock(c.rate, c.length, c.hour, c.minute);
        r.start();
        std::string label = std::to_string(c.hour) + ":00 + " + std::to_string(c.rate * c.length);
        r.fireClock(c.ticks - 1);
        EXPECT_TRUE(r.app().episode.running) << label;
        EXPECT_TRUE(r.t.host.shown.empty()) << label;

        std::string shownAtMessage;
        r.t.host.duringMessage = [&](const ui::ScriptedHost::Shown&) {
            shownAtMessage = r.main().lblClock.caption();
            EXPECT_FALSE(r.main().tmrClock.enabled());
            EXPECT_FALSE(r.main().tmrHealth.enabled());
            EXPECT_EQ(r.patient().status, "Time End");
        };
        r.fireClock(1);
        ASSERT_EQ(r.t.host.shown.size(), 1u) << label;
        EXPECT_EQ(r.t.host.shown[0].prompt, "Time End") << label;
        EXPECT_EQ(r.t.host.shown[0].title, "Results") << label;
        EXPECT_EQ(r.t.host.shown[0].buttons, ui::Buttons::Ok) << label;
        EXPECT_EQ(shownAtMessage, c.atEnd) << label;
        EXPECT_FALSE(r.app().episode.running) << label;
        EXPECT_TRUE(r.main().cmdNextPatient.visible()) << label;
        auto rows = r.trials();
        ASSERT_EQ(rows.size(), 1u) << label;
        EXPECT_EQ(rows[0]["Result"].text(), "Time End") << label;

        r.fireClock(5);  // the timer is off: nothing more happens
        EXPECT_EQ(r.t.host.shown.size(), 1u) << label;
    }
}

// The final minute that the end of an episode shows reaches the time-up point when the episode
// ended for another reason one minute before: it is not ended, scored or recorded again.
TEST(ClockTick, EpisodeEndedOneMinuteBeforeTimeUpIsNotEndedAgain) {
    EpisodeRun r;
    r.setClock(1, 1);
    r.start();
    r.fireClock(59);
    r.endWith("Diagnosed Wrong");
    EXPECT_EQ(r.app().clock.elapsedMinutes, 60);
    EXPECT_EQ(r.main().lblClock.caption(), "02:00");
    EXPECT_TRUE(r.t.host.shown.empty());
    EXPECT_EQ(r.patient().status, "Diagnosed Wrong");
    auto rows = r.trials();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Result"].text(), "Diagnosed Wrong");
    EXPECT_EQ(rows[0]["SimTime"].text(), "01:00");
}

}  // namespace
}  // namespace orvex
