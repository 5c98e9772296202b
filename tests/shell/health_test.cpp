// Health: its random drift, the pending heal, harm, death and recovery, and the trace of the
// health monitor.
#include <gtest/gtest.h>

#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;

// The monitor's plot rectangle on the main window (twips).
constexpr int screenLeft = 8280, screenTop = 600, screenWidth = 6735, screenHeight = 2895;

// The height on the plot for a health in tenths: 1000 lies on the top edge at 600 and 0 on the
// bottom edge at 3495. Values below 0 are not clamped, so -50 gives 3639.75, rounded to 3640, just
// under the plot.
int traceY(int healthTenths) {
    return static_cast<int>(
        roundHalfEven(screenTop + screenHeight * (1000 - healthTenths) / 1000.0));
}

struct Health : ::testing::Test, EpisodeRun {
    // Every test begins with the first episode already under way, its trend and trace freshly set.
    void SetUp() override { start(); }
    modHealth& health() { return app().model.health; }
    ui::Line& segment(int i) { return *health().healthSegments.at(i); }
};

TEST_F(Health, MonitorHasItsTimeMarksAndAPoolOfGreenSegments) {
    // Seven marks divide the width into eight parts. The step is rounded once and then multiplied,
    // so the last mark is at 8280 + 7 x 842 = 14174.
    const int step = 842;  // 6735 / 8 to the nearest whole twip
    for (int i = 0; i < 7; ++i) {
        const ui::Line& mark = main().linTimeScale[i];
        EXPECT_EQ(mark.x1(), screenLeft + step * (i + 1)) << i;
        EXPECT_EQ(mark.x2(), mark.x1()) << i;
        EXPECT_EQ(mark.y1(), screenTop + screenHeight) << i;  // rising from the bottom edge
    }
    EXPECT_EQ(main().linTimeScale[3].y2(), screenTop + screenHeight - 360);
    ASSERT_EQ(health().segmentCount, 1347);
    ASSERT_EQ(health().healthSegments.size(), 1347u);
    // The first and last segments are checked along with 999, the last three-digit index, to cover
    // the zero padding of the names. Each must also be found on the window by its name.
    for (int i : {0, 1, 999, 1346}) {
        std::string name = "linHealth" + padded(i, 4);
        EXPECT_EQ(segment(i).name(), name);
        EXPECT_EQ(main().find(name), &segment(i));
        EXPECT_EQ(segment(i).color(), 0x00FF00);
    }
}

TEST_F(Health, EachPatientStartsAFreshTraceAtItsOwnHealth) {
    // Thirty plotted points use segments 0 to 29, so the reset has something to clear; index 29 is
    // looked at again below.
    for (int i = 0; i < 30; ++i) health().plotHealth();
    main().tmrHealth.fire();
    endWith("Time End");
    main().cmdNextPatient.click();

    // The patient's health is a whole percentage, while the running value counts tenths.
    EXPECT_EQ(health().healthTenths, patient().health * 10);
    EXPECT_EQ(health().healthTrend, -5);
    EXPECT_FALSE(health().healPending);
    EXPECT_EQ(health().segmentIndex, 0);
    const int y = traceY(health().healthTenths);
    // A reset segment is hidden and shrunk to a single point at the left edge, at the new
    // patient's height.
    for (int i : {0, 1, 29, 1346}) {
        EXPECT_FALSE(segment(i).visible()) << i;
        EXPECT_EQ(segment(i).x1(), screenLeft) << i;
        EXPECT_EQ(segment(i).x2(), screenLeft) << i;
        EXPECT_EQ(segment(i).y1(), y) << i;
        EXPECT_EQ(segment(i).y2(), y) << i;
    }
    EXPECT_EQ(main().tmrHealthMonitor.interval(), 223);  // 5 minutes over 1347 segments
    EXPECT_TRUE(main().tmrHealth.enabled());
    EXPECT_TRUE(main().tmrHealthMonitor.enabled());
}

// A step adds the digit drawn and the trend, which is -5 for a new patient: 750 + 8 - 5 = 753 is
// shown as "75.3 ". The health is set anew for each case, so the steps do not add up.
TEST_F(Health, StepAddsTheDrawAndTheTrendAndShowsOneDecimal) {
    struct {
        int digit, before;
        const char* shown;
    } cases[] = {
        {5, 750, "75.0 "}, {8, 750, "75.3 "}, {0, 750, "74.5 "}, {9, 750, "75.4 "}, {3, 6, "0.4 "}};
    for (const auto& c : cases) {
        health().healthTenths = static_cast<std::int16_t>(c.before);
        // Seed directly before the step, because any draw in between would use up the chosen
        // digit.
        testing::seedForDigit(t.random, c.digit);
        main().tmrHealth.fire();
        EXPECT_EQ(main().lblHealth.caption(), c.shown) << c.digit;
    }
    EXPECT_TRUE(app().run.episode.running);
}

// The pending heal is a flag and not a count, so two prescriptions before one step raise the trend
// by 1 and not by 2.
TEST_F(Health, TwoHealsBeforeAStepRaiseTheTrendOnceFromTheFollowingStep) {
    health().healthTenths = 500;
    health().healPending = true;
    health().healPending = true;  // a second helpful prescription before the step
    const int first = static_cast<int>(testing::nextDraw(t.random) * 10);
    main().tmrHealth.fire();
    EXPECT_EQ(health().healthTenths, 500 + first - 5);  // the old trend still applies
    EXPECT_EQ(health().healthTrend, -4);
    EXPECT_FALSE(health().healPending);
    // Peek again only after the first step has taken its draw; before that, this would return the
    // same number as first.
    const int second = static_cast<int>(testing::nextDraw(t.random) * 10);
    main().tmrHealth.fire();
    EXPECT_EQ(health().healthTenths, 500 + first - 5 + second - 4);
    EXPECT_EQ(health().healthTrend, -4);
}

TEST_F(Health, HarmAtFifteenDrawsAStrokeAndTheNextStepReportsDeath) {
    // The elapsed time decides how far to the right the point is plotted, so this moves it off the
    // left edge.
    app().model.clock.elapsedMinutes = 100;
    health().healthTenths = 150;
    main().lblHealth.setCaption("15.0 ");
    health().plotHealth();
    const int before = health().segmentIndex;
    health().harmPatient();
    // Harm takes 200 tenths at once and may leave the value negative until the next step. That
    // step adds at most 9 - 5 = 4, so the patient dies whatever is drawn.
    EXPECT_EQ(health().healthTenths, -50);
    EXPECT_EQ(main().lblHealth.caption(), "15.0 ");  // the text follows at the next step
    // Harm uses two segments: one up to the present point at the old health, then the vertical
    // stroke down to the new one.
    EXPECT_EQ(health().segmentIndex, before + 2);
    const ui::Line& stroke = segment(before + 1);
    EXPECT_EQ(stroke.x1(), stroke.x2());
    EXPECT_EQ(stroke.y1(), traceY(150));
    EXPECT_EQ(stroke.y2(), traceY(-50));

    std::vector<testing::Row> rowsAtMessage;
    // The rows are read while the message is open, which shows what had been stored by then.
    t.host.duringMessage = [&](const ui::ScriptedHost::Shown&) { rowsAtMessage = trials(); };
    main().tmrHealth.fire();
    EXPECT_EQ(health().healthTenths, 0);
    EXPECT_EQ(main().lblHealth.caption(), "0.0 ");
    EXPECT_EQ(patient().status, "Dead");
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].prompt, "Patient " + patient().name + " has died");
    EXPECT_EQ(t.host.shown[0].title, "Results");
    ASSERT_EQ(rowsAtMessage.size(), 1u);  // the episode was ended before the message
    EXPECT_EQ(rowsAtMessage[0]["Result"].text(), "Dead");
    EXPECT_EQ(rowsAtMessage[0]["EndHealth"].number(), 0.0);
    EXPECT_TRUE(rowsAtMessage[0]["Saved"].isNull());
    EXPECT_FALSE(main().tmrHealth.enabled());
}

TEST_F(Health, ReachingOneHundredSavesThePatient) {
    // With the digit 9 the sum is 998 + 9 - 5 = 1002, so this also checks the cap at 1000.
    health().healthTenths = 998;
    testing::seedForDigit(t.random, 9);
    main().tmrHealth.fire();
    EXPECT_EQ(health().healthTenths, 1000);
    EXPECT_EQ(main().lblHealth.caption(), "100.0 ");
    EXPECT_EQ(patient().status, "Saved");
    EXPECT_TRUE(app().run.episode.patientSaved);
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].prompt, "Patient " + patient().name + " has recovered");
    EXPECT_EQ(t.host.shown[0].title, "Results");
    auto rows = trials();
    EXPECT_EQ(rows[0]["Result"].text(), "Saved");
    EXPECT_EQ(rows[0]["Saved"].integer(), 1);
    EXPECT_EQ(rows[0]["EndHealth"].number(), 100.0);
}

TEST_F(Health, TraceJoinsItsSegmentsAndTheFullHourTakesTwoSteps) {
    health().healthTenths = 800;
    main().tmrHealthMonitor.fire();  // segment 0 only marks the first point
    EXPECT_FALSE(segment(0).visible());
    EXPECT_EQ(segment(0).x2(), screenLeft);
    EXPECT_EQ(segment(0).y2(), traceY(800));
    fireClock(59);  // 08:59: no full hour yet
    EXPECT_EQ(health().segmentIndex, 1);
    health().healthTenths = 700;
    main().tmrHealthMonitor.fire();
    const ui::Line& second = segment(1);
    EXPECT_TRUE(second.visible());
    EXPECT_EQ(second.x1(), screenLeft);
    EXPECT_EQ(second.y1(), traceY(800));
    // 59 of 1200 minutes across the width
    EXPECT_EQ(second.x2(), screenLeft + roundHalfEven(screenWidth * 59 / 1200.0));
    EXPECT_EQ(second.y2(), traceY(700));
    fireClock(1);  // 09:00
    // The index was 2 after the second monitor step, and the full hour adds two segments.
    EXPECT_EQ(health().segmentIndex, 4);
    EXPECT_EQ(segment(3).x1(), segment(2).x2());
    // The segment drawn for the hour lies in front of the ordinary trace.
    EXPECT_GT(segment(3).zOrder(), segment(1).zOrder());
}

// SimRate 20 with 20 real minutes: the monitor steps plus two per simulated hour use the pool up
// well before the end, and from then on the last segment stretches to the current point.
TEST(HealthTrace, LongEpisodeUsesUpThePoolAndStretchesTheLastSegment) {
    EpisodeRun r;
    // Twenty hours a minute for 20 minutes make 400 simulated hours, or 24000 clock ticks of 50
    // ms. The monitor interval is 1200000 ms / 1347, rounded to 891.
    r.setClock(20, 20);
    r.start();
    modHealth& health = r.app().model.health;
    const int clockMs = r.main().tmrClock.interval();
    const int monitorMs = r.main().tmrHealthMonitor.interval();
    ASSERT_EQ(clockMs, 50);
    ASSERT_EQ(monitorMs, 891);
    const int lastTick = 400 * 60 - 1;  // one before time-up
    int usedUpAt = 0;
    long nextMonitor = monitorMs;
    for (int tick = 1; tick <= lastTick; ++tick) {
        r.main().tmrClock.fire();
        // Both timers run on one time scale, so the monitor fires whenever its next due time has
        // been reached. By the last tick that makes 1346 monitor steps, and 399 full hours add 798
        // segments, far more than the pool holds.
        for (; nextMonitor <= long(tick) * clockMs; nextMonitor += monitorMs)
            r.main().tmrHealthMonitor.fire();
        if (!usedUpAt && health.segmentIndex == 1346) usedUpAt = tick;
    }
    EXPECT_GT(usedUpAt, 0);
    EXPECT_LT(usedUpAt, lastTick * 3 / 4);
    EXPECT_EQ(health.segmentIndex, 1346);
    // One more step brings the last segment's end to the final tick; its start must still join the
    // segment before it.
    r.main().tmrHealthMonitor.fire();
    const ui::Line& last = *health.healthSegments[1346];
    const ui::Line& beforeLast = *health.healthSegments[1345];
    EXPECT_EQ(last.x2(), screenLeft + roundHalfEven(screenWidth * double(lastTick) / 24000));
    EXPECT_EQ(last.x1(), beforeLast.x2());
    EXPECT_EQ(last.y1(), beforeLast.y2());
    // Segment 0 is left out because it only marks the first point and stays hidden.
    for (int i = 1; i < 1347; ++i) ASSERT_TRUE(health.healthSegments[i]->visible()) << i;
    EXPECT_TRUE(r.app().run.episode.running);
}

}  // namespace
}  // namespace orvex
