// The event log.
#include <gtest/gtest.h>

#include "support/model_run.h"

namespace orvex {
namespace {

using testing::Row;
using testing::TestModel;

// The captions of the clock and health labels go into the row as text, while the date and time
// come from the host's clock.
TEST(RecordEvent, WritesEveryFieldUnderItsEventId) {
    TestModel t;
    testing::ModelRun& app = *t.harness;
    app.run.currentSubject = "jo";
    app.run.trialNumber = 3;
    // The counter holds the number of the last event stored. recordEvent raises it before building
    // the id, so 6 here gives number 7 and "jo03_007".
    app.run.episode.eventCounter = 6;
    app.run.episode.diagnosisStateId = "jo03_02";
    app.main().lblClock.setCaption("02:15");
    // The trailing space is deliberate: the Health field must hold the caption exactly as shown,
    // neither trimmed nor turned into a number.
    app.main().lblHealth.setCaption("74.5 ");
    // Month, day, hour, minute and second are all single digits, so the row shows whether each is
    // padded to two.
    t.host.clock = {2027, 1, 9, 7, 4, 3};

    EXPECT_EQ(app.model.record.recordEvent("Testing", 2, "TestPosition3", true), "jo03_007");
    EXPECT_EQ(app.run.episode.eventCounter, 7);
    // recordEvent must leave the database closed behind it.
    EXPECT_FALSE(t.database->isOpen());
    auto rows = t.rows("SELECT * FROM [dataEvents]");
    ASSERT_EQ(rows.size(), 1u);
    Row& row = rows[0];
    EXPECT_EQ(row["EventID"].text(), "jo03_007");
    EXPECT_EQ(row["Subject"].text(), "jo");
    EXPECT_EQ(row["Trial"].integer(), 3);
    EXPECT_EQ(row["Date"].text(), "2027-01-09");
    EXPECT_EQ(row["Time"].text(), "07:04:03");
    EXPECT_EQ(row["SimTime"].text(), "02:15");
    EXPECT_EQ(row["Health"].text(), "74.5 ");
    EXPECT_EQ(row["Action"].text(), "Testing");
    EXPECT_EQ(row["ActionNum"].integer(), 2);
    EXPECT_EQ(row["Input"].text(), "TestPosition3");
    EXPECT_TRUE(row["Output"].boolean());
    EXPECT_EQ(row["DiagnosisID"].text(), "jo03_02");
}

// Two digits for the trial and three for the number are minimum widths. Trial 3 becomes "03" but
// 123 stays whole, and a counter of 999 gives "1000", not a cut "000".
TEST(RecordEvent, EventIdPadsTrialAndNumberWithoutCuttingThem) {
    struct {
        const char* subject;
        int trial, before;
        const char* id;
    } cases[] = {{"jo", 3, 0, "jo03_001"},
                 {"jo", 3, 6, "jo03_007"},
                 {"jo", 123, 6, "jo123_007"},
                 {"jo", 3, 999, "jo03_1000"},
                 {"Ann Lee", 10, 41, "Ann Lee10_042"}};
    // Each case gets a new model, so row 0 of dataEvents is the event just recorded.
    for (const auto& c : cases) {
        TestModel t;
        t.harness->run.currentSubject = c.subject;
        t.harness->run.trialNumber = static_cast<std::int16_t>(c.trial);
        t.harness->run.episode.eventCounter = static_cast<std::int16_t>(c.before);
        EXPECT_EQ(t.harness->model.record.recordEvent("Prescribe", 1, "Inhaler", false), c.id)
            << c.id;
        EXPECT_EQ(t.rows("SELECT [EventID] FROM [dataEvents]")[0]["EventID"].text(), c.id);
    }
}

// The ids are sorted as text, which follows the order of recording because the numbers are padded
// with zeros: _001, _002, _003.
TEST(RecordEvent, EventsOfTheSameSecondKeepTheirOrderByNumber) {
    TestModel t;
    t.harness->run.currentSubject = "jo";
    t.harness->run.trialNumber = 1;
    for (const char* note : {"Fever", "Cough", "Rash"})
        t.harness->model.record.recordEvent("AddSymptom", 1, note, false);
    auto rows = t.rows("SELECT [EventID], [Input] FROM [dataEvents] ORDER BY [EventID]");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["Input"].text(), "Fever");
    EXPECT_EQ(rows[2]["EventID"].text(), "jo01_003");
    EXPECT_EQ(rows[2]["Input"].text(), "Rash");
}

// One participant logged in at two stations of a server: the second to store the trial's start
// (or an event of the trial) finds its number taken, and the general dialog names the
// participant as logged in there instead of the engine's duplicate key. Yes tries again, No
// ends that station; the first station's rows stand alone.
TEST(RecordTrial, TheSameParticipantAtTwoStationsIsNamedInTheGeneralDialog) {
    if (!testing::onServer()) GTEST_SKIP() << "stations share a server";
    TestModel t;
    ui::ScriptedHost otherHost;
    // The second station has its own host, connection and generator but the same backend, so its
    // dialogs land in otherHost while its rows meet the first station's.
    db::Database otherDatabase(*t.backend, otherHost);
    Random otherRandom(7);
    testing::ModelRun other(otherHost, otherDatabase, otherRandom, t.folder);
    testing::ModelRun& first = *t.harness;
    for (testing::ModelRun* station : {&first, &other}) {
        station->run.currentSetting = "Clinic";
        station->run.trialNumber = 4;
    }
    first.run.currentSubject = "Jo";
    other.run.currentSubject = "jo";  // as typed at that station
    first.model.record.recordTrialStart();
    EXPECT_EQ(first.model.record.recordEvent("Testing", 1, "TestPosition1", true), "Jo04_001");

    // Each store runs inside the loop, after the case's subject is set. The prompt names the
    // subject as that station holds it, then the step that was under way.
    struct Case {
        const char* what;
        const char* subject;
        std::function<void()> store;
        std::string prompt;
    } cases[] = {
        {"trial", "jo", [&] { other.model.record.recordTrialStart(); },
         "jo is working at another station\nStatus was Recording pre-trial information\nRetry?"},
        {"event", "Jo",
         [&] {
             // From 0 the next number is 1, which gives "Jo04_001", the id the first station has
             // already stored.
             other.run.episode.eventCounter = 0;
             other.model.record.recordEvent("Testing", 1, "TestPosition2", true);
         },
         "Jo is working at another station\nStatus was Recording event Testing\nRetry?"},
    };
    for (const auto& c : cases) {
        other.run.currentSubject = c.subject;
        otherHost.shown.clear();
        // Yes makes the store try again and meet the same taken key, and No at the second dialog
        // throws ProgramEnded. That is why two dialogs are expected.
        otherHost.answers = {ui::Answer::Yes, ui::Answer::No};
        EXPECT_THROW(c.store(), ui::ProgramEnded) << c.what;
        ASSERT_EQ(otherHost.shown.size(), 2u) << c.what;
        for (const auto& shown : otherHost.shown) {
            EXPECT_EQ(shown.title, "Problems opening table") << c.what;
            EXPECT_EQ(shown.prompt, c.prompt) << c.what;
        }
    }
    // One row in each table means the failed attempts, retries included, left nothing behind.
    EXPECT_EQ(t.rows("SELECT * FROM [dataTrial]").size(), 1u);
    EXPECT_EQ(t.rows("SELECT * FROM [dataConditions]").size(), 1u);
    auto events = t.rows("SELECT * FROM [dataEvents]");
    ASSERT_EQ(events.size(), 1u);
    // "TestPosition2" here would mean that the second station had replaced the first one's event.
    EXPECT_EQ(events[0]["Input"].text(), "TestPosition1");
}

}  // namespace
}  // namespace orvex
