// The clock's ticks during an episode: the dial across the hours, and the time-up ending of an
// episode after exactly its simulated length.
#include <gtest/gtest.h>

#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;

TEST(ClockTick, CountsFromTheStartTimeAcrossTheDial) {
    struct {
        int hour, minute, ticks;
        const char* shown;
        int elapsedHours;
    } cases[] = {
        {0, 0, 60, "01:00", 1},  // starts at 12:00, the next hour is 01:00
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
        EXPECT_EQ(r.app().model.clock.elapsedMinutes, c.ticks);
        EXPECT_EQ(r.app().model.clock.elapsedHours(), c.elapsedHours);
    }
}

// Time is up after exactly rate x length x 60 ticks, whatever the start time.
TEST(ClockTick, TimeIsUpAfterExactlyTheEpisodesSimulatedLength) {
    struct {
        int hour, minute, rate, length, ticks;
        const char* atEnd;
    } cases[] = {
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
        EXPECT_TRUE(r.app().run.episode.running) << label;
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
        EXPECT_FALSE(r.app().run.episode.running) << label;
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
    EXPECT_EQ(r.app().model.clock.elapsedMinutes, 60);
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
