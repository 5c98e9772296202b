// Tests: their lengths, due times across the dial's change from 12 to 1, ordering one at a
// time, the records of an order, and when a result forces the diagnosis screen open.
#include <gtest/gtest.h>

#include "scenario/scenario_fixture.h"
#include "simulation/test_rows.h"
#include "support/model_run.h"

namespace orvex {
namespace {

using testing::TestModel;

// Checks the due-time arithmetic with plain tables of cases, then plays orders through the main
// window of a model without the shell. In the Tests fixture a tick moves the clock by one minute
// and then lets the running test advance, while the event and record rows are read back from the
// database. Timers are fired by hand, so a test can look at the state before and after their tick.
// A due time past 12:59 starts again at 1 and is marked wrapped: 12:20 plus 100 minutes is 2:00,
// wrapped.
TEST(DueAfter, CountsOverTheHourAndTheDial) {
    struct {
        std::int16_t hour, minute;
        int length;
        TestDue due;
    } cases[] = {
        {11, 50, 30, {12, 20, false}}, {12, 50, 30, {1, 20, true}}, {12, 30, 30, {1, 0, true}},
        {8, 0, 90, {9, 30, false}},    {8, 10, 20, {8, 30, false}}, {11, 0, 150, {1, 30, true}},
        {12, 20, 100, {2, 0, true}},
    };
    for (const auto& c : cases) {
        TestDue due = dueAfter(c.hour, c.minute, c.length);
        EXPECT_EQ(due.hour, c.due.hour) << c.hour << ":" << c.minute << " + " << c.length;
        EXPECT_EQ(due.minute, c.due.minute) << c.hour << ":" << c.minute << " + " << c.length;
        EXPECT_EQ(due.wrapped, c.due.wrapped) << c.hour << ":" << c.minute << " + " << c.length;
    }
}

// The wrapped mark says that the due time lies beyond the dial's step from 12 to 1. At 12:55 a
// plain comparison of the numbers would take 1:20 as long past, and the mark holds the result
// back. While it is set, even a clock at 1:20 does not make the test due; without it the same
// reading does.
TEST(IsDue, OnlyOnceTheClockShowsTheDueTimeAndNotWhileWrapped) {
    struct {
        TestDue due;
        std::int16_t hour, minute;
        bool due_;
    } cases[] = {
        {{12, 20, false}, 11, 59, false}, {{12, 20, false}, 12, 19, false},
        {{12, 20, false}, 12, 20, true},  {{1, 20, true}, 12, 55, false},
        {{1, 20, true}, 1, 20, false},    {{1, 20, false}, 1, 0, false},
        {{1, 20, false}, 1, 20, true},    {{9, 30, false}, 9, 29, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDue(c.due, c.hour, c.minute), c.due_)
            << c.due.hour << ":" << c.due.minute << (c.due.wrapped ? "w" : "") << " at " << c.hour
            << ":" << c.minute;
}

// The last name gets its line end too, so two names give two line ends, and an empty list gives an
// empty text without a stray one.
TEST(TestNamesText, EachNameOnItsLine) {
    EXPECT_EQ(testNamesText({"Fever", "Cough"}), "Fever\r\nCough\r\n");
    EXPECT_EQ(testNamesText({}), "");
}

// The demo's Clinic with a patient on screen and the clock at 08:00.
// An episode of jo's in Clinic, running from 08:00, whose second test lasts `length` minutes.
void startEpisodeWithSecondTestOf(TestModel& m, const std::string& length) {
    testing::ModelRun& harness = *m.harness;
    Model& r = harness.model;
    testing::enterScenario(m, "jo", "Clinic", 0, true);
    m.execute("UPDATE [tblTests] SET [Length] = " + length + " WHERE rowid = 2");
    r.tests.loadTestTimes("Clinic");
    r.patient.presentNextPatient();
    r.tests.setupPatientTests();
    harness.run.episode.running = true;
    harness.run.episode.diagnosisStateId = "jo01_00";
    std::int16_t hour = 8, minute = 0;
    r.clock.startClock(hour, minute, 4, 5);
}

// The demo's Clinic with a patient on screen and the clock at 08:00.
class Tests : public ::testing::Test {
protected:
    void SetUp() override {
        testing::enterScenario(t, "jo", "Clinic", 0, true);
        // The lengths have to be loaded before setupPatientTests, which starts the charts from
        // them: the minutes left in chartETA equal the length shown in lblTestTime.
        harness.model.tests.loadTestTimes("Clinic");
        harness.model.patient.presentNextPatient();
        harness.model.tests.setupPatientTests();
        // Set by hand, since no shell starts the episode here. The forced diagnosis depends on it:
        // once running is false, the timer's tick opens nothing.
        harness.run.episode.running = true;
        harness.run.episode.diagnosisStateId = "jo01_00";
        std::int16_t hour = 8, minute = 0;
        harness.model.clock.startClock(hour, minute, 4, 5);
    }

    // One round is one simulated minute. The clock moves first and advanceTests follows, so the
    // tests are judged by the new time: after an order of 60 minutes at 08:10, the 60th tick
    // reaches 09:10 and brings the result.
    void tick(int minutes = 1) {
        for (int i = 0; i < minutes; ++i) {
            main.lblClock.setCaption(harness.model.clock.tickClock());
            harness.model.tests.advanceTests();
        }
    }
    // Orders the test of that row and lets it run until its result is there.
    void orderAndWait(int row) {
        // The row must be one that can still be ordered while no other test runs. The wait has no
        // limit of its own, so an order that is not accepted would keep it ticking without end.
        main.optTest[row].click();
        main.cmdIssue.click();
        while (!harness.model.tests.tests[row].done) tick();
    }

    // The order of these members matters: harness refers into t, and main() builds and wires the
    // window while the fixture is constructed, before SetUp uses it.
    TestModel t;
    testing::ModelRun& harness = *t.harness;
    frmOrvex& main = harness.main();
};

TEST_F(Tests, LengthsComeFromTheTestLengthScenarioAndMissingRowsKeepTheirs) {
    std::vector<std::string> lengths;
    for (auto& label : main.lblTestTime) lengths.push_back(label.caption());
    EXPECT_EQ(lengths, (std::vector<std::string>{"30", "45", "60", "20", "90", "30"}));
    EXPECT_EQ(harness.model.tests.tests.size(), 6u);

    TestModel other;
    testing::enterScenario(other, "jo", "Clinic", 0, true);
    // Only two rows for six labels: the first two take 15 and 25.5 and the other four still show
    // 30. A second model is needed because labels that keep their text would show Clinic's 60, 20,
    // 90 and 30 there.
    other.execute("INSERT INTO [tblTests] VALUES ('Short', 15), ('Short', 25.5)");
    other.harness->model.tests.loadTestTimes("Short");
    lengths.clear();
    for (auto& label : other.harness->main().lblTestTime) lengths.push_back(label.caption());
    EXPECT_EQ(lengths, (std::vector<std::string>{"15", "25.5", "30", "30", "30", "30"}));
    // Reading the lengths must leave the database closed behind it.
    EXPECT_FALSE(other.database->isOpen());
}

// Row i of the window stands for symptom i of the subject's own order, and the later tests rely on
// this when they compare row i with patientSymptoms[i]. Nothing has run yet, so the whole length
// is still left.
TEST_F(Tests, SetupNamesTheTestsInTheSubjectsOrderAndFillsTheCharts) {
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(main.optTest[i].caption(), harness.model.disease.symptomNames[i]);
        EXPECT_TRUE(main.optTest[i].enabled());
        EXPECT_EQ(main.chartETA[i].passed(), 0);
        EXPECT_EQ(main.chartETA[i].left(), leadingNumber(main.lblTestTime[i].caption()));
    }
}

TEST_F(Tests, IssueOrdersTheSelectedTestAndRecordsItsResultAtOnce) {
    // Nothing is selected yet, so the click may only ask for a choice and must not leave an event
    // row. The focus goes to cmdDiagnosis here just as it does after an accepted order.
    main.cmdIssue.click();
    EXPECT_EQ(main.lblTestMessage.caption(), "Please choose one of the available tests first");
    EXPECT_TRUE(t.rows("SELECT * FROM [dataEvents]").empty());
    EXPECT_TRUE(main.cmdDiagnosis.hasFocus());

    tick(10);  // 08:10
    main.optTest[2].click();
    main.cmdIssue.click();
    const std::string name = main.optTest[2].caption();
    const std::string state = harness.model.patient.patientSymptoms[2].state;
    EXPECT_EQ(main.lblETA[2].caption(), "09:10");  // 60 minutes
    EXPECT_FALSE(main.optTest[2].enabled());
    EXPECT_FALSE(main.cmdIssue.enabled());
    EXPECT_EQ(main.lblTestMessage.caption(), name + " test issued");
    EXPECT_TRUE(main.cmdDiagnosis.hasFocus());
    // The event is written when the test is ordered, with the result already in Output although
    // the screen still hides it. Row 2 is logged as TestPosition3 because positions count from 1,
    // and SimMinutes counts from the start at 08:00, so 08:10 gives 10.
    auto events = t.rows("SELECT * FROM [dataEvents]");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["Action"].text(), "Testing");
    EXPECT_EQ(events[0]["ActionNum"].integer(), 1);
    EXPECT_EQ(events[0]["Input"].text(), "TestPosition3");
    EXPECT_EQ(events[0]["Output"].boolean(), state == "Present");
    EXPECT_EQ(events[0]["SimTime"].text(), "08:10");
    EXPECT_EQ(events[0]["SimMinutes"].integer(), 10);
    auto rows = t.rows("SELECT * FROM [dataGetTests]");
    ASSERT_EQ(rows.size(), 1u);
    // The shared EventID ties the test's own record to its event.
    EXPECT_EQ(rows[0]["EventID"].text(), events[0]["EventID"].text());
    EXPECT_EQ(rows[0]["Number"].integer(), 1);
    EXPECT_EQ(rows[0]["Position"].integer(), 3);
    EXPECT_EQ(rows[0]["Test"].text(), name);
    EXPECT_EQ(rows[0]["Result"].text(), state);
    EXPECT_TRUE(rows[0]["ShownMinutes"].isNull());  // not seen yet
    EXPECT_EQ(harness.run.episode.testCount, 1);

    // 59 ticks after 08:10 the clock stands at 09:09, one minute short: passed and left still add
    // up to 60, and neither the label nor ShownMinutes may give the result away.
    tick(59);
    EXPECT_EQ(main.chartETA[2].passed(), 59);
    EXPECT_EQ(main.chartETA[2].left(), 1);
    EXPECT_EQ(main.lblTestResult[2].caption(), "");
    EXPECT_TRUE(t.rows("SELECT * FROM [dataGetTests]")[0]["ShownMinutes"].isNull());
    // While it runs another test is selected by a double click but not ordered.
    main.optTest[0].dblClick();
    EXPECT_TRUE(main.optTest[0].enabled());
    EXPECT_EQ(harness.run.episode.testCount, 1);
    // The 60th tick reaches 09:10. The result appears, the button is freed for the next order, and
    // the row stored at the order is completed with the moment of showing: 10 minutes before the
    // order plus 60 of waiting make 70.
    tick();
    EXPECT_EQ(main.lblTestResult[2].caption(), state);
    EXPECT_TRUE(main.cmdIssue.enabled());
    EXPECT_EQ(main.lblTestMessage.caption(), name + " test completed, result: " + state);
    EXPECT_EQ(main.chartETA[2].passed(), 60);
    EXPECT_EQ(main.chartETA[2].left(), 0);
    rows = t.rows("SELECT * FROM [dataGetTests]");
    EXPECT_EQ(rows[0]["ShownMinutes"].integer(), 70);  // the tick that showed it
    EXPECT_FALSE(rows[0]["ShownUtc"].text().empty());
    EXPECT_FALSE(t.database->isOpen());
    tick(5);
    EXPECT_EQ(main.chartETA[2].passed(), 60);  // a delivered test's chart stands still

    main.optTest[0].dblClick();  // now it orders
    EXPECT_FALSE(main.optTest[0].enabled());
    EXPECT_EQ(harness.run.episode.testCount, 2);
    EXPECT_EQ(t.rows("SELECT * FROM [dataGetTests]").back()["Number"].integer(), 2);
    EXPECT_EQ(t.rows("SELECT * FROM [dataEvents]").back()["SimMinutes"].integer(), 75);
    // The first test's moment stays as it was shown.
    EXPECT_EQ(t.rows("SELECT * FROM [dataGetTests]")[0]["ShownMinutes"].integer(), 70);
}

// A test of no length (or one that rounds to none) has its result when it is ordered, whatever
// the clock shows; waiting for the tick would miss the due minute at hh:59 until the dial came
// round again.
// A length is shown as the scenario gives it and taken in whole minutes, halves to even; what
// the row's label shows later does not change it.
TEST(TestLengths, AFractionTakesTheNearestWholeMinuteAsLoaded) {
    const struct {
        const char* length;
        const char* shown;
        const char* due;  // ordered at 08:00
    } cases[] = {{"12.5", "12.5", "08:12"},
                 {"13.5", "13.5", "08:14"},
                 {"25.49", "25.49", "08:25"},
                 {"59.6", "59.6", "09:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        TestModel m;
        testing::ModelRun& harness = *m.harness;
        Model& r = harness.model;
        startEpisodeWithSecondTestOf(m, c.length);
        frmOrvex& screen = harness.main();
        EXPECT_EQ(screen.lblTestTime[1].caption(), c.shown);
        EXPECT_EQ(screen.chartETA[1].left(), std::stod(c.length));
        screen.lblTestTime[1].setCaption("5");
        screen.cmdIssue.onClick = [&] { r.tests.cmdIssue_Click(); };
        screen.optTest[1].click();
        screen.cmdIssue.click();
        EXPECT_EQ(screen.lblETA[1].caption(), c.due);
        EXPECT_FALSE(r.tests.tests[1].done);
    }
}

// An ordered row stays selected but takes no further order: Issue's timeline entry names the
// selection as it stands (replay selects that row again and presses Issue), while the order
// goes only to a row that takes one.
TEST_F(Tests, IssueRecordsTheSelectionAsItStandsButOrdersOnlyARowThatTakesAnOrder) {
    harness.model.timeline.beginSession();
    auto issued = [&] {
        std::vector<std::string> inputs;
        for (const auto& row : t.rows("SELECT [Input] FROM [dataTimeline] WHERE [Action] = "
                                      "'Issue' ORDER BY [Step]"))
            inputs.push_back(row.at("Input").text());
        return inputs;
    };
    main.cmdIssue.click();
    orderAndWait(2);
    ASSERT_TRUE(main.optTest[2].value());
    ASSERT_TRUE(main.cmdIssue.enabled());
    main.cmdIssue.click();
    EXPECT_EQ(main.lblTestMessage.caption(), "Please choose one of the available tests first");
    EXPECT_EQ(harness.run.episode.testCount, 1);
    EXPECT_EQ(t.rows("SELECT 1 FROM [dataGetTests]").size(), 1u);
    main.optTest[4].click();
    main.cmdIssue.click();
    EXPECT_EQ(harness.run.episode.testCount, 2);
    EXPECT_EQ(issued(), (std::vector<std::string>{"", "2", "2", "4"}));
}

TEST_F(Tests, ATestOfNoLengthShowsItsResultWhenOrdered) {
    const struct {
        const char* length;
        int minutes;                                             // after 08:00 when it is ordered
    } cases[] = {{"0", 0}, {"0", 59}, {"0.4", 59}, {"0", 299}};  // 08:00, 08:59, 08:59, 12:59
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.length) + " minutes, ordered after " +
                     std::to_string(c.minutes));
        TestModel m;
        testing::ModelRun& harness = *m.harness;
        Model& r = harness.model;
        startEpisodeWithSecondTestOf(m, c.length);
        frmOrvex& screen = harness.main();
        screen.cmdIssue.onClick = [&] { r.tests.cmdIssue_Click(); };
        for (int i = 0; i < c.minutes; ++i) screen.lblClock.setCaption(r.clock.tickClock());
        const std::string clock = modClock::formatClock(r.clock.clockHour, r.clock.clockMinute);

        screen.optTest[1].click();
        screen.cmdIssue.click();
        const std::string state = r.patient.patientSymptoms[1].state;
        EXPECT_TRUE(r.tests.tests[1].done);
        EXPECT_EQ(screen.lblTestResult[1].caption(), state);
        EXPECT_EQ(screen.lblTestMessage.caption(),
                  screen.optTest[1].caption() + " test completed, result: " + state);
        EXPECT_TRUE(screen.cmdIssue.enabled());
        EXPECT_FALSE(screen.optTest[1].enabled());
        EXPECT_EQ(screen.lblETA[1].caption(), clock);
        EXPECT_EQ(m.rows("SELECT * FROM [dataGetTests]").size(), 1u);
        // The next test is ordered at once, and the delivered one is not delivered again.
        screen.optTest[0].click();
        screen.cmdIssue.click();
        EXPECT_EQ(harness.run.episode.testCount, 2);
        EXPECT_FALSE(screen.cmdIssue.enabled());
    }
}

TEST_F(Tests, MessageIsClearedThreeSecondsAfterTheLatestOne) {
    std::vector<bool> timerStates;
    // The observer notes the timer's state at each change. A restart therefore shows as false
    // followed by true, which a look at the final state alone could not tell from a timer left
    // running with the first message's remaining time.
    main.tmrTestMessage.setObserver([&] { timerStates.push_back(main.tmrTestMessage.enabled()); });
    main.cmdIssue.click();
    EXPECT_EQ(timerStates, (std::vector<bool>{true}));
    main.optTest[3].click();
    main.cmdIssue.click();  // a second message before the first has gone: the timer restarts
    EXPECT_EQ(timerStates, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(main.tmrTestMessage.interval(), 3000);
    main.tmrTestMessage.fire();
    EXPECT_EQ(main.lblTestMessage.caption(), "");
    EXPECT_FALSE(main.tmrTestMessage.enabled());
}

// The chkForce option is not set here, so only the sixth result may start the timer. Run one after
// another, the tests take 30 + 45 + 60 + 20 + 90 + 30 = 275 minutes, which puts the last result at
// 12:35.
TEST_F(Tests, TheLastTestForcesTheDiagnosisOnce) {
    for (int row = 0; row < 5; ++row) {
        orderAndWait(row);
        EXPECT_FALSE(main.tmrForceDiagnosisAfterTest.enabled()) << row;
    }
    EXPECT_EQ(harness.returnToTestsHidden, 0);
    orderAndWait(5);
    EXPECT_EQ(harness.returnToTestsHidden, 1);
    EXPECT_TRUE(main.tmrForceDiagnosisAfterTest.enabled());
    EXPECT_EQ(main.tmrForceDiagnosisAfterTest.interval(), 10);
    // The result only starts the timer; the diagnosis opens from the timer's tick, which also
    // switches the timer off so that it opens once.
    EXPECT_EQ(harness.diagnosisOpenings, 0);
    main.tmrForceDiagnosisAfterTest.fire();
    EXPECT_EQ(harness.diagnosisOpenings, 1);
    EXPECT_FALSE(main.tmrForceDiagnosisAfterTest.enabled());

    // Every order was logged with its result already.
    auto events = t.rows("SELECT * FROM [dataEvents] ORDER BY rowid");
    ASSERT_EQ(events.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(events[i]["Input"].text(), "TestPosition" + std::to_string(i + 1));
        EXPECT_EQ(events[i]["Output"].boolean(),
                  harness.model.patient.patientSymptoms[i].state == "Present");
    }
    // The added 2 counts the line end after the first name.
    EXPECT_EQ(harness.model.tests.testNamesText().substr(
                  0, harness.model.disease.symptomNames[0].size() + 2),
              harness.model.disease.symptomNames[0] + "\r\n");
}

TEST_F(Tests, DiagnoseAfterTestsForcesItAfterEveryResultWhileTheEpisodeRuns) {
    // With this option a single result is enough to start the timer, although five tests are still
    // open. The way back to the tests stays visible for the same reason: hideReturnToTests belongs
    // to the last test.
    harness.options().chkForce.setValue(1);
    orderAndWait(3);
    EXPECT_EQ(harness.returnToTestsHidden, 0);
    main.tmrForceDiagnosisAfterTest.fire();
    EXPECT_EQ(harness.diagnosisOpenings, 1);

    orderAndWait(0);
    EXPECT_TRUE(main.tmrForceDiagnosisAfterTest.enabled());
    harness.run.episode.running = false;  // the episode ends before the timer's tick
    main.tmrForceDiagnosisAfterTest.fire();
    // The count stays at 1 from the first round. The tick checks the episode again instead of
    // relying on its state when the timer was started, and it stops the timer in either case.
    EXPECT_EQ(harness.diagnosisOpenings, 1);
    EXPECT_FALSE(main.tmrForceDiagnosisAfterTest.enabled());
}

// Loading a scenario's test lengths shows the lengths only: the rows' names and state belong to
// a patient and appear when the patient's tests are set up.
TEST(TestLengths, LoadingShowsTheLengthsAndLeavesTheRowsAsTheyStand) {
    TestModel m;
    testing::ModelRun& harness = *m.harness;
    Model& r = harness.model;
    testing::enterScenario(m, "jo", "Clinic", 0, true);
    m.execute("UPDATE [tblTests] SET [Length] = 45 WHERE rowid = 1");
    frmOrvex& screen = harness.main();
    const std::string caption = screen.optTest[0].caption();
    const bool enabled = screen.optTest[0].enabled();
    r.tests.loadTestTimes("Clinic");
    EXPECT_EQ(screen.lblTestTime[0].caption(), "45");
    EXPECT_EQ(screen.optTest[0].caption(), caption);
    EXPECT_EQ(screen.optTest[0].enabled(), enabled);
    r.patient.presentNextPatient();
    r.tests.setupPatientTests();
    EXPECT_EQ(screen.optTest[0].caption(), r.disease.symptomNames.at(0));
}

}  // namespace
}  // namespace orvex
