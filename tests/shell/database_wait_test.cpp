// An action whose store waits for another program (a researcher's export holding the database
// for a moment) completes with the episode as it found it: the timers that come due during the
// wait do not fire and what the participant clicks meanwhile reaches nothing, so the trial row,
// the detail rows and the screen tell one story afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "diagnosis/frmDiagnosis.h"
#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;

// Another program holding every writer of `table` off (the file's write lock; on the server the
// table's EXCLUSIVE lock) until it lets go.
class OtherProgram {
public:
    OtherProgram(testing::TestDatabase& t, const std::string& table) : connection_(t.connect()) {
        t.holdWriteLock(*connection_, table);
    }
    ~OtherProgram() { letGo(); }
    void letGo() {
        if (held_) connection_->execute("ROLLBACK");
        held_ = false;
    }

private:
    std::unique_ptr<db::Connection> connection_;
    bool held_ = true;
};

struct DatabaseWait : ::testing::Test, EpisodeRun {
    std::unique_ptr<OtherProgram> other;
    int chances = 0;  // moments of the wait at which the run could have moved on

    // The next store waits for `table` through `pauses` pauses of the lock retry (and the
    // question after the tenth, answered Yes). At every moment of the wait, whichever the
    // program gives (events let run, a pause, a question open), every timer of the main window
    // comes due and the participant does `meanwhile`.
    void waitFor(const std::string& table, int pauses, std::function<void()> meanwhile = {}) {
        other = std::make_unique<OtherProgram>(t, table);
        auto moment = [this, meanwhile] {
            ++chances;
            frmOrvex& m = main();
            for (ui::Timer* timer : {&m.tmrClock, &m.tmrHealth, &m.tmrHealthMonitor,
                                     &m.tmrTestMessage, &m.tmrForceDiagnosisAfterTest})
                timer->fire();
            if (meanwhile) meanwhile();
        };
        t.host.pendingEvents = moment;
        t.host.duringSleep = [this, moment, pauses] {
            moment();
            if (static_cast<int>(t.host.sleeps.size()) == pauses) other->letGo();
        };
        t.host.duringMessage = [moment](const ui::ScriptedHost::Shown&) { moment(); };
        for (int question = 10; question < pauses; question += 10)
            t.host.answers.push_back(ui::Answer::Yes);
    }
    void noMoreWaiting() {
        t.host.pendingEvents = nullptr;
        t.host.duringSleep = nullptr;
        t.host.duringMessage = nullptr;
    }

    // Commits `disease` as the only hypothesis through "Go to Treatment" / "Finish Diagnosis".
    void diagnose(const std::string& disease) {
        t.host.onModal("frmDiagnosis", [disease](ui::Form& f) {
            auto& form = static_cast<frmDiagnosis&>(f);
            form.cboHypothesis[0].setText(disease);
            form.cmdDiagnose.click();
        });
        main().cmdDiagnosis.click();
    }
    const std::string& actualDisease() {
        return app().model.disease.diseaseNames.at(app().model.patient.currentDisease);
    }
};

// One-treatment mode and a treatment that always helps: a health step during the wait would take
// the help draw away, and the episode be judged and recorded a failure whose own event says it
// helped.
TEST_F(DatabaseWait, PrescriptionThatHelpedIsRecordedAndJudgedAsHelpingThoughItWaited) {
    setOptions("[TreatmentProperty] = 1");
    start();
    diagnose(actualDisease());
    app().model.treatments.treatments[2].help[app().model.patient.currentDisease] = 100;
    main().lstTreatments.click(3);  // Inhaler
    main().tmrHealth.fire();        // the health shown is the patient's own
    const std::string health = main().lblHealth.caption();
    waitFor("dataEvents", 4);
    main().cmdPrescribe.click();
    noMoreWaiting();

    EXPECT_GT(chances, 0);
    EXPECT_EQ(patient().status, "Correct Treatment");
    EXPECT_EQ(prompts().back(), "Helpful Treatment Prescribed");
    auto trial = trials().at(0);
    EXPECT_EQ(trial["Result"].text(), "Correct Treatment");
    EXPECT_FALSE(trial["Saved"].isNull());
    auto rows = t.rows("SELECT * FROM [dataTreatments]");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Heal"].integer(), 1);
    auto events = t.rows("SELECT * FROM [dataEvents] WHERE [Action] = 'Prescribe'");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0]["Output"].boolean());
    EXPECT_EQ(events[0]["Health"].text(), health) << "no health step ran during the wait";
    EXPECT_EQ(trial["EndHealth"].number(), std::stod(health));
}

// Without treatments the commit ends the episode; a clock tick during its wait, one minute before
// the end of the episode's time, would end it first as "Time End" and the commit then tell the
// participant the diagnosis was correct.
TEST_F(DatabaseWait, CommitThatWaitsOnTheLastMinuteEndsTheEpisodeByItsJudgmentAlone) {
    t.execute("UPDATE [tblAppDefault] SET [DoTreatments] = ? WHERE [Setting] = 'Clinic'", {false});
    setClock(1, 1);  // 60 simulated minutes
    start();
    fireClock(59);
    waitFor("dataEvents", 12);
    diagnose(actualDisease());
    noMoreWaiting();

    EXPECT_GT(chances, 12);
    EXPECT_EQ(t.host.shown.size(), 2u);  // the lock question and the judgment
    EXPECT_EQ(prompts().back(), "Diagnosis was correct");
    EXPECT_EQ(patient().status, "Diagnosed Right");
    auto trial = trials().at(0);
    EXPECT_EQ(trial["Result"].text(), "Diagnosed Right");
    EXPECT_EQ(trial["Diagnoses"].integer(), 1);
    EXPECT_EQ(trial["SimTime"].text(), "01:00") << "59 ticks and the end's own minute";
    EXPECT_TRUE(main().cmdNextPatient.visible());
    EXPECT_FALSE(app().diagnosisScreen().visible());
}

// While the order waits, the participant picks another test and presses Issue again: the
// episode holds one running test, and the clock stood still.
TEST_F(DatabaseWait, TestOrderThatWaitsTakesNoSecondOrderAndNoTimePasses) {
    start();
    fireClock(5);
    const std::string clock = main().lblClock.caption();
    main().optTest[0].click();
    waitFor("dataEvents", 5, [this] {
        main().optTest[1].click();
        main().cmdIssue.click();
        main().optTest[1].dblClick();
    });
    main().cmdIssue.click();
    noMoreWaiting();

    EXPECT_GT(chances, 0);
    EXPECT_EQ(app().run.episode.testCount, 1);
    EXPECT_EQ(t.rows("SELECT * FROM [dataGetTests]").size(), 1u);
    auto events = t.rows("SELECT * FROM [dataEvents] WHERE [Action] = 'Testing'");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["Input"].text(), "TestPosition1");
    EXPECT_EQ(events[0]["SimTime"].text(), clock);
    EXPECT_EQ(main().lblClock.caption(), clock);
    EXPECT_EQ(app().model.clock.elapsedMinutes, 5);
    EXPECT_FALSE(main().cmdIssue.enabled());
    EXPECT_TRUE(main().optTest[1].enabled());
    EXPECT_EQ(main().lblETA[1].caption(), "");
    EXPECT_FALSE(main().optTest[0].enabled());
    EXPECT_EQ(main().chartETA[0].passed(), 0);
    // Once the wait is over the clock goes on and the order runs its course.
    fireClock(30);
    EXPECT_EQ(main().lblTestResult[0].caption(), app().model.patient.patientSymptoms[0].state);
    EXPECT_TRUE(main().cmdIssue.enabled());
}

}  // namespace
}  // namespace orvex
