// How an episode begins when the presentation of its patient brings up a message first, and the
// episodes of a scenario without patients.
#include <gtest/gtest.h>

#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;
using testing::Row;

struct EpisodeStart : ::testing::Test, EpisodeRun {};

// Where the trace's segments stand.
std::vector<std::array<int, 4>> tracePoints(App& app) {
    std::vector<std::array<int, 4>> points;
    for (const auto& segment : app.model.health.healthSegments)
        points.push_back({segment->x1(), segment->y1(), segment->x2(), segment->y2()});
    return points;
}

TEST_F(EpisodeStart, TicksWhileTheModeratorIsAskedChangeNothing) {
    // One patient and no automatic cycling: the second episode starts with the question.
    t.execute("DELETE FROM [tblPatients] WHERE [Name] <> 'Margaret Ellis'");
    setOptions("[CyclePatients] = 0");
    setClock(4, 5, 8, 0);
    start();
    fireClock(200);
    endWith("Diagnosed Wrong");
    const std::string endedAt = main().lblClock.caption();
    const auto trace = tracePoints(app());

    t.host.answers.push_back(ui::Answer::Yes);
    t.host.duringMessage = [&](const ui::ScriptedHost::Shown& box) {
        ASSERT_EQ(box.title, "All Patients Diagnosed");
        // The clock timer is on again once the options are applied and the open message lets
        // it tick; a tick of the others may still be queued.
        fireClock(90);
        for (ui::Timer* timer : {&main().tmrHealth, &main().tmrHealthMonitor}) {
            timer->setEnabled(true);
            for (int i = 0; i < 90; ++i) timer->fire();
        }
        EXPECT_EQ(main().lblClock.caption(), "08:00");     // the configured start, not "09:30"
        EXPECT_EQ(app().model.clock.elapsedMinutes, 201);  // the finished episode's, as it ended
        EXPECT_EQ(tracePoints(app()), trace);  // the finished episode's trace as it ended
    };
    main().cmdNextPatient.click();
    ASSERT_EQ(t.host.prompts().back(),
              "Please alert moderator to click Yes to cycle again or No to quit");
    EXPECT_NE(endedAt, "08:00");

    EXPECT_EQ(main().lblClock.caption(), "08:00");
    EXPECT_EQ(app().model.record.recordEvent("Testing", 1, "TestPosition1", true), "jo02_001");
    EXPECT_EQ(events().back()["SimTime"].text(), "08:00");
    fireClock(1);
    EXPECT_EQ(main().lblClock.caption(), "08:01");
}

TEST_F(EpisodeStart, WithoutPatientsEveryEpisodeRunsWithTestsOnlyAndIsRecorded) {
    t.execute("DELETE FROM [tblPatients]");
    setClock(1, 1, 8, 0);  // one simulated hour: sixty ticks
    start();
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].title, "No patient information available");
    EXPECT_EQ(t.host.shown[0].prompt, "conduct tests only");
    ASSERT_TRUE(app().run.episode.running);
    EXPECT_EQ(main().lblPatientName.caption(), "");

    for (int i = 0; i < 60 && app().run.episode.running; ++i) {
        main().tmrHealth.fire();
        main().tmrHealthMonitor.fire();
        fireClock(1);
    }
    EXPECT_FALSE(app().run.episode.running);
    EXPECT_EQ(t.host.prompts().back(), "Time End");

    main().cmdNextPatient.click();
    EXPECT_TRUE(app().run.episode.running);
    EXPECT_EQ(app().run.trialNumber, 2);
    endWith("Diagnosed Wrong");

    const std::vector<Row> rows = trials();
    ASSERT_EQ(rows.size(), 2u);
    const char* results[] = {"Time End", "Diagnosed Wrong"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i + 1);
        const Row& row = rows[i];
        EXPECT_EQ(row.at("Trial").integer(), i + 1);
        EXPECT_EQ(row.at("PatientID").integer(), 0);
        EXPECT_FALSE(row.at("Disease").text().empty());
        EXPECT_EQ(row.at("Result").text(), results[i]);
        EXPECT_EQ(row.at("EndHealth").number(), 100.0);
        EXPECT_EQ(row.at("Guess").text(), "None");  // nothing was committed
    }
}

}  // namespace
}  // namespace orvex
