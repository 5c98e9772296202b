// The patient cycle: the start and end of every episode, the options timing and the
// moderator's keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "diagnosis/frmDiagnosis.h"
#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;

// Each test gets a run of its own that has not started yet, so a test can still change options
// before calling start().
struct PatientCycle : ::testing::Test, EpisodeRun {};

TEST_F(PatientCycle, FirstEpisodeStartsOnAFreshScreenWithItsTrialRow) {
    start();
    EXPECT_EQ(app().run.trialNumber, 1);
    EXPECT_TRUE(app().run.episode.running);
    // The state ID joins the subject, the two-digit trial and a two-digit diagnosis count, which
    // is 00 until the first diagnosis.
    EXPECT_EQ(app().run.episode.diagnosisStateId, "jo01_00");
    EXPECT_EQ(main().lblClock.caption(), "08:00");  // the scenario's start time
    for (const ui::Timer* timer : {&main().tmrClock, &main().tmrHealth, &main().tmrHealthMonitor})
        EXPECT_TRUE(timer->enabled()) << timer->name();
    EXPECT_FALSE(main().cmdNextPatient.visible());
    EXPECT_FALSE(main().fraScore.visible());
    EXPECT_FALSE(main().fraFeedback.visible());
    EXPECT_EQ(main().lstSymptoms.height(), 5130);
    EXPECT_EQ(main().caption(), "Medical Task with Doctor jo on Patient ID #1");
    EXPECT_EQ(main().lblScore.caption(), "2000");
    EXPECT_EQ(main().lblHealthFactor.caption(), "x 2 =");
    EXPECT_EQ(main().lblTestFactor.caption(), "x -25");
    // The two escaped bytes are the UTF-8 form of the superscript two, so the caption has to be
    // built in UTF-8 to match.
    EXPECT_EQ(main().tagPenaltyCalc.caption(), "50 - [50 * (1- diff) \xC2\xB2]");
    EXPECT_EQ(patient().status, "Under Surveillance");
    auto rows = trials();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Trial"].integer(), 1);
    // The trial's row exists from the start with an empty Result, which is filled in when the
    // episode ends.
    EXPECT_TRUE(rows[0]["Result"].isNull());
    // Only the login and subject screens have come up: this scenario does not ask for the options
    // screen before the first patient.
    EXPECT_EQ(t.host.modalShown, (std::vector<std::string>{"frmLogin", "frmNewSubject"}));
}

TEST_F(PatientCycle, EndPatientStopsTheEpisodeOnceAndOffersTheNextPatient) {
    start();
    fireClock(3);
    app().run.currentScore = 1234;
    // No penalty and no test cost: the score the end carries on is the one set here.
    options().txtBeliefCost.setText("0");
    options().txtTestCost.setText("0");
    endWith("Diagnosed Wrong");

    for (const ui::Timer* timer : {&main().tmrClock, &main().tmrHealth, &main().tmrHealthMonitor})
        EXPECT_FALSE(timer->enabled()) << timer->name();
    EXPECT_EQ(main().lblClock.caption(), "08:04");  // one minute past the last tick
    // The list type is spelled out because the controls are of different classes, and a braced
    // list of mixed pointer types cannot be deduced. The first and last test stand for the whole
    // row of six.
    for (const ui::Control* control : std::initializer_list<const ui::Control*>{
             &main().cmdDiagnosis, &main().cmdEvidence, &main().cmdIssue, &main().cmdNoteSymptom,
             &main().cboTreatment, &main().cmdPrescribe, &main().cmdRemove, &main().cmdChange,
             &main().lstTreatments, &main().optTest[0], &main().optTest[5]})
        EXPECT_FALSE(control->enabled()) << control->name();
    EXPECT_TRUE(main().cmdNextPatient.visible());
    EXPECT_TRUE(main().cmdNextPatient.hasFocus());
    EXPECT_TRUE(main().fraScore.visible());
    EXPECT_TRUE(main().fraFeedback.visible());
    // The notes list had a height of 5130 at the episode's start; it shrinks when the score and
    // feedback frames come into view and must grow back for the next patient.
    EXPECT_EQ(main().lstSymptoms.height(), 2400);
    EXPECT_EQ(main().fraSymptoms.height(), 3615);
    // The score reached is written into the options screen's initial score box, which is how it
    // gets to the next episode.
    EXPECT_EQ(options().txtInitScore.text(), "1234");
    // Three ticks plus the final minute give 00:04, in step with the clock label at 08:04.
    EXPECT_EQ(app().run.episode.simTimeText, "00:04");

    // A second ending of the same episode changes nothing.
    endWith("Time End");
    EXPECT_EQ(main().lblClock.caption(), "08:04");
    auto rows = trials();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Result"].text(), "Diagnosed Wrong");
    EXPECT_EQ(rows[0]["SimTime"].text(), "00:04");
}

TEST_F(PatientCycle, NextPatientStartsTheNextTrialFromTheConfiguredTimeWithFreshCounters) {
    start();
    EXPECT_EQ(app().model.record.recordEvent("Testing", 1, "TestPosition1", true), "jo01_001");
    // The counters are set directly, as if two tests and one diagnosis had been made. The finished
    // trial's row must take them over before the next start resets them.
    app().run.episode.testCount = 2;
    app().run.episode.diagnosisCount = 1;
    app().run.episode.diagnosisStateId = "jo01_01";
    // Ninety ticks move the clock well away from 08:00, so the reset below cannot pass by
    // accident.
    fireClock(90);
    endWith("Diagnosed Right");
    main().cmdNextPatient.click();

    EXPECT_EQ(app().run.trialNumber, 2);
    EXPECT_EQ(main().lblClock.caption(), "08:00");
    EXPECT_EQ(app().model.clock.elapsedMinutes, 0);
    EXPECT_EQ(app().run.episode.testCount, 0);
    EXPECT_EQ(app().run.episode.diagnosisCount, 0);
    EXPECT_FALSE(app().run.episode.patientSaved);
    EXPECT_EQ(app().run.episode.diagnosisStateId, "jo02_00");
    EXPECT_FALSE(main().cmdNextPatient.visible());
    EXPECT_TRUE(main().tmrClock.enabled());
    EXPECT_EQ(main().caption(), "Medical Task with Doctor jo on Patient ID #2");
    // Event numbers start again at 001 in each trial, and the ID carries the new trial number.
    EXPECT_EQ(app().model.record.recordEvent("Testing", 1, "TestPosition2", false), "jo02_001");
    auto events = this->events();
    ASSERT_EQ(events.size(), 2u);
    // The event refers to the new trial's starting state, not to jo01_01, which was current when
    // the last episode ended.
    EXPECT_EQ(events[1]["DiagnosisID"].text(), "jo02_00");
    EXPECT_EQ(events[1]["SimTime"].text(), "08:00");
    auto rows = trials();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["Tests"].integer(), 2);
    EXPECT_EQ(rows[0]["Diagnoses"].integer(), 1);
    EXPECT_EQ(rows[1]["Trial"].integer(), 2);
    EXPECT_TRUE(rows[1]["EndTime"].isNull());
}

TEST(PatientCycleOptions, ScreenComesUpAsTheBoxAndTheOneShotFlagSay) {
    // The box alone decides whether the screen comes up. The one-shot flag then clears the box, so
    // the screen appears just this once, and clears itself as well. With the box off the flag has
    // no effect and stays set, as the third case shows.
    struct {
        bool box, flag;
        bool shown, boxAfter, flagAfter;
    } cases[] = {
        {true, true, true, false, false},
        {true, false, true, true, false},
        {false, true, false, false, true},
        {false, false, false, false, false},
    };
    for (const auto& c : cases) {
        EpisodeRun r;
        r.start();
        r.endWith("Time End");
        // Box and flag are set after the episode has ended and before the button is pressed,
        // because the press is where they are read.
        r.options().chkOptionsFrequency.setValue(c.box);
        r.app().cycle.optionsOneShot = c.flag;
        bool boxWhenShown = true;
        // The handler stands in for the user: it notes the box as the screen appears and presses
        // start so that the next patient can begin. The box must already be cleared by then, not
        // only after the screen closes.
        r.t.host.onModal("frmOptions", [&](ui::Form&) {
            boxWhenShown = r.options().chkOptionsFrequency.checked();
            r.options().cmdStart.click();
        });
        r.main().cmdNextPatient.click();
        std::string label = std::string(c.box ? "box" : "-") + (c.flag ? "/flag" : "/-");
        EXPECT_EQ(r.t.host.modalShown.back() == "frmOptions", c.shown) << label;
        if (c.shown) {
            EXPECT_EQ(boxWhenShown, c.boxAfter) << label;
        }
        EXPECT_EQ(r.options().chkOptionsFrequency.checked(), c.boxAfter) << label;
        EXPECT_EQ(r.app().cycle.optionsOneShot, c.flagAfter) << label;
        EXPECT_TRUE(r.app().run.episode.running) << label;
        EXPECT_EQ(r.app().run.trialNumber, 2) << label;
    }
}

TEST(PatientCycleOptions, ScenarioShowOptionsBringsTheScreenUpBeforeTheFirstPatientOnly) {
    EpisodeRun r;
    // The option goes into the scenario before start(), since the login loads it from there. The
    // second patient must come without the screen, so the full list of screens contains it once.
    r.setOptions("[ShowOptions] = 1");
    r.t.host.onModal("frmOptions", [&](ui::Form&) { r.options().cmdStart.click(); });
    r.start();
    r.endWith("Time End");
    r.main().cmdNextPatient.click();
    EXPECT_EQ(r.t.host.modalShown,
              (std::vector<std::string>{"frmLogin", "frmNewSubject", "frmOptions"}));
}

TEST_F(PatientCycle, ActualTimeIsRoundedToWholeSecondsWithHalvesToEven) {
    // Times are in milliseconds. 59500 is 59.5 seconds and goes to the even 60, shown as 1:00,
    // while 58500 goes to the even 58. Rounding halves up would turn the latter into 0:59.
    struct {
        std::uint32_t start, lasted;
        const char* text;
    } cases[] = {
        {1000, 59500, "1:00"}, {1000, 58500, "0:58"},        {1000, 67400, "1:07"},
        {1000, 0, "0:00"},     {4294967000u, 67400, "1:07"},  // across the counter's wrap-around
    };
    for (const auto& c : cases) {
        EpisodeRun r;
        r.t.host.ticks = c.start;
        r.start();
        // For the last case the 32-bit sum wraps round and ends at 67104, below its start.
        // Unsigned subtraction still yields 67400, so the elapsed time must be computed in that
        // type.
        r.t.host.ticks = c.start + c.lasted;
        r.endWith("Time End");
        EXPECT_EQ(r.app().run.episode.actualTimeText, c.text) << c.lasted;
        EXPECT_EQ(r.trials()[0]["ActualTime"].text(), c.text) << c.lasted;
    }
}

TEST_F(PatientCycle, SimulatedTimeIsHoursAndMinutesElapsedWithTheFinalMinute) {
    // The final minute is added to the ticks: 184 become 185 minutes, or 03:05, and 599 become
    // 600, or 10:00. An episode ended before its first tick therefore counts one minute, not none.
    struct {
        int ticks;
        const char* text;
    } cases[] = {{0, "00:01"}, {184, "03:05"}, {599, "10:00"}, {1198, "19:59"}};
    for (const auto& c : cases) {
        EpisodeRun r;
        r.start();
        r.fireClock(c.ticks);
        r.endWith("Diagnosed Wrong");
        EXPECT_EQ(r.trials()[0]["SimTime"].text(), c.text) << c.ticks;
    }
}

// The episode is already running when each test body begins, so a change to the scenario's options
// there would come too late for the first patient.
struct ModeratorKeys : ::testing::Test, EpisodeRun {
    void SetUp() override { start(); }
    // Must be called before the key that brings up the options screen, because the screen is
    // handled while that key press is still being processed.
    void answerOptions() {
        t.host.onModal("frmOptions", [this](ui::Form&) {
            boxWhenShown = options().chkOptionsFrequency.checked();
            options().cmdStart.click();
        });
    }
    // Starts as true so that a test expecting false fails if the options screen never came up.
    bool boxWhenShown = true;
};

TEST_F(ModeratorKeys, OnRemoveAnsweredNoLeavesTheEpisodeRunning) {
    fireClock(5);
    // The answer is queued in advance, since the question is asked and answered within the key
    // press.
    t.host.answers.push_back(ui::Answer::No);
    main().cmdRemove.setFocus();
    main().cmdRemove.keyPress('o');
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].prompt, "End current patient and bring up options menu?");
    EXPECT_EQ(t.host.shown[0].title, "Open Options");
    EXPECT_EQ(t.host.shown[0].buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(app().run.episode.running);
    EXPECT_TRUE(main().tmrClock.enabled());
    EXPECT_TRUE(main().cmdRemove.enabled());
    EXPECT_EQ(patient().status, "Under Surveillance");
    // The clock still stands at 08:05: a refused request must not add the final minute that a real
    // ending adds.
    EXPECT_EQ(main().lblClock.caption(), "08:05");
    EXPECT_EQ(app().run.trialNumber, 1);
    EXPECT_TRUE(trials()[0]["Result"].isNull());
}

TEST_F(ModeratorKeys, OnRemoveAnsweredYesAbortsAndShowsTheOptionsOnce) {
    app().run.currentScore = 1900;
    t.host.answers.push_back(ui::Answer::Yes);
    answerOptions();
    main().cmdRemove.keyPress('o');

    EXPECT_EQ(t.host.modalShown.back(), "frmOptions");
    EXPECT_FALSE(boxWhenShown);  // shown once: its repeat box is cleared
    EXPECT_EQ(options().txtInitScore.text(), "1900");
    // The score passes through the options box and back into the run, so the aborted trial and the
    // new one both record 1900.
    EXPECT_EQ(app().run.currentScore, 1900);
    auto rows = trials();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["Result"].text(), "Aborted by Options");
    EXPECT_EQ(rows[0]["Score"].integer(), 1900);
    EXPECT_EQ(rows[1]["Trial"].integer(), 2);
    EXPECT_EQ(rows[1]["Score"].integer(), 1900);
    EXPECT_TRUE(app().run.episode.running);

    // The next patient comes without the options screen.
    endWith("Time End");
    main().cmdNextPatient.click();
    // One appearance in total means that the second patient's start added none.
    EXPECT_EQ(std::count(t.host.modalShown.begin(), t.host.modalShown.end(), "frmOptions"), 1);
}

// The key leaves the finished trial 1 untouched, adds trial 2 as an aborted copy of its patient,
// and gives the next patient trial 3. The trial number thus moves on by two.
TEST_F(ModeratorKeys, OnNextPatientRecordsAnAbortedTrialOfThePatientJustFinished) {
    // Thirty seconds of real time and twelve ticks give the copied times values of their own, so
    // comparing the two rows means something.
    t.host.ticks += 30000;
    fireClock(12);
    endWith("Time End");
    answerOptions();
    main().cmdNextPatient.keyPress('o');

    EXPECT_FALSE(boxWhenShown);
    auto rows = trials();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["Result"].text(), "Time End");
    EXPECT_EQ(rows[1]["Trial"].integer(), 2);
    EXPECT_EQ(rows[1]["Result"].text(), "Aborted by Options");
    // These columns must equal the finished trial's; only the trial number and the result were
    // expected to differ above.
    for (const char* field :
         {"PatientID", "Disease", "TestResults", "SimTime", "ActualTime", "Score", "EndHealth"})
        EXPECT_EQ(rows[1][field], rows[0][field]) << field;
    EXPECT_EQ(rows[1]["SimTime"].text(), "00:13");
    EXPECT_EQ(rows[2]["Trial"].integer(), 3);
    EXPECT_TRUE(rows[2]["Result"].isNull());
    EXPECT_EQ(app().run.trialNumber, 3);
}

// Every disease judged from the base rates (Clinic's 40, 30, 20, 10): the extra trial of the key
// gets its own state 00 with the base rates, not a second row of the finished trial's last
// state with its committed beliefs.
TEST(ModeratorKey, TheExtraTrialOnNextPatientHasAStateOfItsOwn) {
    EpisodeRun r;
    r.setOptions("[DiagnoseAllDiseases] = 1, [InitToBaseRates] = 1");
    r.start();
    // The host passes the screen as a plain form; the cast is valid because the handler is
    // registered for frmDiagnosis. One belief goes from 40 to 50 before returning to the tests,
    // which commits state 01.
    r.t.host.onModal("frmDiagnosis", [](ui::Form& form) {
        auto& screen = static_cast<frmDiagnosis&>(form);
        screen.hsbBelief[0].setValue(50);
        screen.cmdTests.click();
    });
    r.main().cmdDiagnosis.click();
    r.endWith("Time End");
    r.t.host.onModal("frmOptions", [&](ui::Form&) { r.options().cmdStart.click(); });
    r.main().cmdNextPatient.keyPress('o');

    std::vector<std::string> states;
    for (auto& row : r.t.rows("SELECT * FROM [dataHypothesisState] ORDER BY rowid")) {
        std::string text = row.at("StateID").text() + " " + row.at("Subject").text() + "/" +
                           row.at("Trial").text() + ":";
        // Each row becomes one line of state, subject, trial and four beliefs, so a wrong row
        // shows up whole in the failure output.
        for (const char* h : {"H1", "H2", "H3", "H4"}) text += " " + row.at(h).text();
        states.push_back(text);
    }
    // State 01 holds 50 30 20 10, stored as set and not scaled to a sum of 100. The extra trial
    // jo02 is back at 40, which shows that the changed belief did not leak into it.
    EXPECT_EQ(states,
              (std::vector<std::string>{"jo01_00 jo/1: 40 30 20 10", "jo01_01 jo/1: 50 30 20 10",
                                        "jo02_00 jo/2: 40 30 20 10", "jo03_00 jo/3: 40 30 20 10"}));
    std::vector<std::int64_t> conditions;
    for (auto& row : r.t.rows("SELECT [Trial] FROM [dataConditions] ORDER BY rowid"))
        conditions.push_back(row.at("Trial").integer());
    // The extra trial also gets its own conditions row, so each of the three trials has exactly
    // one.
    EXPECT_EQ(conditions, (std::vector<std::int64_t>{1, 2, 3}));
}

// "Next Patient" pressed from the keyboard keeps the form's focus while it hides for the episode;
// neither a further press nor the moderator's key may start or abort anything then, nor the
// moderator's key on the remove button once the episode's end has disabled it.
TEST_F(ModeratorKeys, KeysOnAHiddenOrDisabledButtonDoNothing) {
    endWith("Time End");
    main().cmdNextPatient.setFocus();
    main().cmdNextPatient.click();
    // These three assertions set the scene: a running episode whose hidden button still has the
    // focus. Without it, the key presses below would test nothing.
    ASSERT_TRUE(app().run.episode.running);
    ASSERT_FALSE(main().cmdNextPatient.visible());
    ASSERT_TRUE(main().cmdNextPatient.hasFocus());
    const auto boxes = t.host.shown.size();
    main().cmdNextPatient.click();
    // A return value of 0 means that the key was swallowed.
    EXPECT_EQ(main().cmdNextPatient.keyPress('o'), 0);
    EXPECT_EQ(main().cmdNextPatient.keyPress(ui::keyEnter), 0);
    EXPECT_EQ(app().run.trialNumber, 2);
    EXPECT_TRUE(app().run.episode.running);
    auto rows = trials();
    ASSERT_EQ(rows.size(), 2u);
    // The running trial's result is still empty, so nothing has aborted it.
    EXPECT_TRUE(rows[1]["Result"].isNull());
    EXPECT_TRUE(events().empty());

    endWith("Dead");
    ASSERT_FALSE(main().cmdRemove.enabled());
    EXPECT_EQ(main().cmdRemove.keyPress('o'), 0);
    EXPECT_EQ(t.host.shown.size(), boxes) << "no question asked";
    EXPECT_EQ(trials().size(), 2u);
    EXPECT_FALSE(app().run.episode.running);
}

TEST_F(ModeratorKeys, OtherKeysIncludingCapitalODoNothing) {
    // The casts give the list a single element type, as the character literals would otherwise be
    // char. The moderator's key is the small o alone.
    for (int key : {int('O'), int('x'), ui::keyEnter}) main().cmdRemove.keyPress(key);
    endWith("Time End");
    // Enter sent as a key press does not start the next patient either, although the button is
    // visible and enabled now; the trial number stays at 1.
    for (int key : {int('O'), int('x'), ui::keyEnter}) main().cmdNextPatient.keyPress(key);
    EXPECT_TRUE(t.host.shown.empty());
    EXPECT_EQ(t.host.modalShown.back(), "frmNewSubject");
    EXPECT_EQ(trials().size(), 1u);
    EXPECT_EQ(app().run.trialNumber, 1);
    EXPECT_FALSE(options().chkOptionsFrequency.checked());
}

}  // namespace
}  // namespace orvex
