// The participant's notes, tests and treatments through the patient cycle: the screen each
// episode starts from, the controls its end disables, and what the clock's ticks deliver.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/convert.h"
#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;

// Deriving from EpisodeRun lets the tests call start(), main() or fireClock() directly. The
// leading :: takes GoogleTest's namespace from the root, because plain testing would be looked up
// inside orvex first. Tests with a table of cases build a separate EpisodeRun for each case
// instead.
struct ParticipantActions : ::testing::Test, EpisodeRun {};

TEST_F(ParticipantActions, NotesListAndHighlightDoNotCarryOverToTheNextPatient) {
    // The descriptions must be in the patients folder before start() brings up the first patient,
    // or there would be no text to highlight. Overwriting is allowed because the copy would
    // otherwise fail on a file that already exists.
    std::filesystem::copy(std::filesystem::path(ORVEX_SOURCE_DIR) / "content" / "Patients",
                          t.folder.patientsFolder(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    start();
    // At over 100 characters the text is sure to contain the selection made next, which starts at
    // 5 and covers 20 characters.
    ASSERT_GT(main().txtIntro.text().size(), 100u);
    main().txtIntro.setSelection(5, 20);
    main().cmdEvidence.click();
    main().txtReasoning.setText("half typed");
    ASSERT_EQ(main().lstSymptoms.count(), 1);
    // The highlight is set once more so that the episode ends with all three leftovers in place: a
    // noted passage, a half-typed comment and a live selection.
    main().txtIntro.setSelection(5, 20);
    endWith("Dead");
    for (const ui::Button* button :
         {&main().cmdEvidence, &main().cmdNoteSymptom, &main().cmdRemove})
        EXPECT_FALSE(button->enabled()) << button->name();

    main().cmdNextPatient.click();
    EXPECT_EQ(main().lstSymptoms.count(), 0);
    EXPECT_EQ(main().txtReasoning.text(), "");
    ASSERT_GT(main().txtIntro.text().size(), 100u);
    EXPECT_EQ(main().txtIntro.selLength(), 0);
    for (const ui::Button* button :
         {&main().cmdEvidence, &main().cmdNoteSymptom, &main().cmdRemove})
        EXPECT_TRUE(button->enabled()) << button->name();
    // Pressing the button proves that the old highlight is really gone: with nothing selected it
    // asks for one and adds no note.
    main().cmdEvidence.click();
    EXPECT_EQ(prompts().back(), "Please highlight background text you wish to note");
    EXPECT_EQ(main().lstSymptoms.count(), 0);
    main().txtReasoning.setText("new patient");
    main().cmdNoteSymptom.click();
    // The numbering starts again at 01, so the previous patient's note count has not carried over.
    EXPECT_EQ(main().lstSymptoms.items(), std::vector<std::string>{"01) new patient"});
}

// The first test of the demo's Clinic takes 30 minutes; the result shows on the tick at which
// the clock shows its due time, through the clock timer's own tick.
TEST_F(ParticipantActions, ResultComesOnTheTickShowingTheDueTimeAcrossTheDial) {
    // The clock face has twelve hours: 12:50 plus 30 minutes is 01:20, not 13:20, and 12:30 plus
    // 30 lands exactly on 01:00. A comparison of plain minute counts against the shown time would
    // go wrong at this wrap.
    struct {
        int hour, minute;
        const char* due;
    } cases[] = {{11, 50, "12:20"}, {12, 50, "01:20"}, {12, 30, "01:00"}};
    for (const auto& c : cases) {
        EpisodeRun r;
        // The starting time has to be set before start(), because the episode takes its clock from
        // the scenario when it begins.
        r.setClock(4, 5, c.hour, c.minute);
        r.start();
        SCOPED_TRACE(c.due);
        r.main().optTest[0].click();
        r.main().cmdIssue.click();
        EXPECT_EQ(r.main().lblETA[0].caption(), c.due);
        // The loop fires the first 29 ticks, one simulated minute each, and stops at the first
        // early result. The thirtieth tick comes separately below, so both too early and too late
        // are caught.
        for (int minute = 1; minute < 30; ++minute) {
            r.fireClock(1);
            ASSERT_EQ(r.main().lblTestResult[0].caption(), "") << r.main().lblClock.caption();
        }
        // While a test is pending no other can be ordered; the button comes back on the tick that
        // delivers the result.
        EXPECT_FALSE(r.main().cmdIssue.enabled());
        r.fireClock(1);
        EXPECT_EQ(r.main().lblClock.caption(), c.due);
        // The displayed result is compared with the state drawn for this patient's first symptom,
        // not with a fixed word, so the test holds for whichever patient comes up.
        const std::string state = r.app().model.patient.patientSymptoms[0].state;
        EXPECT_EQ(r.main().lblTestResult[0].caption(), state);
        EXPECT_EQ(r.main().lblTestMessage.caption(),
                  r.main().optTest[0].caption() + " test completed, result: " + state);
        EXPECT_TRUE(r.main().cmdIssue.enabled());
        EXPECT_FALSE(r.main().tmrForceDiagnosisAfterTest.enabled());  // Clinic: no forcing
    }
}

// The tick that ends the episode still shows a due result, but the ended episode takes no
// further order and opens no diagnosis.
TEST_F(ParticipantActions, ResultDueOnTheEndingTickShowsButOrdersNothingMore) {
    setClock(1, 1);  // 60 simulated minutes
    // Diagnosing after tests is switched on so that the forcing timer would normally have a reason
    // to start. Without this setting, the last expectation below would prove nothing.
    setOptions("[DiagnoseAfterTests] = 1");
    start();
    // Ordering a 30-minute test after 30 minutes makes it due at minute 60, the very tick on which
    // the episode runs out.
    fireClock(30);
    main().optTest[0].click();
    main().cmdIssue.click();
    fireClock(30);
    EXPECT_FALSE(app().run.episode.running);
    EXPECT_EQ(patient().status, "Time End");
    EXPECT_EQ(main().lblTestResult[0].caption(), app().model.patient.patientSymptoms[0].state);
    // Normally a delivered result enables ordering again. Here the end of the episode has to win,
    // whichever of the two the tick handles first.
    EXPECT_FALSE(main().cmdIssue.enabled());
    EXPECT_FALSE(main().tmrForceDiagnosisAfterTest.enabled());
}

TEST_F(ParticipantActions, EachPatientStartsWithFreshTestRows) {
    start();
    main().optTest[1].click();
    main().cmdIssue.click();
    fireClock(45);
    ASSERT_NE(main().lblTestResult[1].caption(), "");
    // A second test is left pending at the end, so the next patient follows one row with a result,
    // one with an open order and four that were never used.
    main().optTest[2].click();
    main().cmdIssue.click();
    endWith("Dead");
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(main().optTest[i].enabled()) << i;
    EXPECT_FALSE(main().cmdIssue.enabled());

    main().cmdNextPatient.click();
    EXPECT_EQ(app().run.episode.testCount, 0);
    // All six rows must look alike again, on the screen and in the model. Clearing the labels
    // alone would leave the issued mark standing.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(main().optTest[i].enabled()) << i;
        EXPECT_FALSE(main().optTest[i].value()) << i;
        EXPECT_EQ(main().lblETA[i].caption(), "") << i;
        EXPECT_EQ(main().lblTestResult[i].caption(), "") << i;
        EXPECT_EQ(main().chartETA[i].passed(), 0) << i;
        EXPECT_FALSE(app().model.tests.tests[i].issued) << i;
    }
    EXPECT_TRUE(main().cmdIssue.enabled());
    fireClock(60);  // the test ordered before the end delivers nothing now
    EXPECT_EQ(main().lblTestResult[2].caption(), "");
}

TEST_F(ParticipantActions, OneTreatmentModeEndsTheEpisodeByTheHelpDraw) {
    // Help chances of 100 and 0 make the draw certain either way, so the test needs no control
    // over the random numbers.
    struct {
        int help;
        const char* status;
        bool saved;
        const char* message;
    } cases[] = {{100, "Correct Treatment", true, "Helpful Treatment Prescribed"},
                 {0, "Wrong Treatment", false, "Uneffective Treatment Prescribed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EpisodeRun r;
        r.setOptions("[TreatmentProperty] = 1");
        r.start();
        ASSERT_TRUE(r.options().chkOneTreatment.checked());
        const int d = r.app().model.patient.currentDisease;
        // This must follow start(), since the disease is known only once a patient is there. Only
        // the chance for this patient's disease is changed. Treatment index 2 is the entry at
        // position 3 of the list clicked below.
        r.app().model.treatments.treatments[2].help[d] = static_cast<std::int16_t>(c.help);
        // The callback runs while the message box is up and notes what the screen looks like at
        // that moment; the flag starts false, so it also fails the test if no message appears.
        bool endedBeforeMessage = false;
        r.t.host.duringMessage = [&](const ui::ScriptedHost::Shown&) {
            endedBeforeMessage = !r.app().run.episode.running && r.main().cmdNextPatient.visible();
        };
        r.main().lstTreatments.click(3);  // Inhaler
        r.main().cmdPrescribe.click();
        EXPECT_EQ(r.patient().status, c.status);
        EXPECT_EQ(r.app().run.episode.patientSaved, c.saved);
        ASSERT_EQ(r.t.host.shown.size(), 1u);
        EXPECT_EQ(r.t.host.shown[0].prompt, c.message);
        EXPECT_EQ(r.t.host.shown[0].title, "Results");
        EXPECT_TRUE(endedBeforeMessage);
        EXPECT_FALSE(r.main().cmdPrescribe.enabled());
        EXPECT_FALSE(r.main().cboTreatment.enabled());
        EXPECT_FALSE(r.main().lstTreatments.enabled());
        auto trial = r.trials().at(0);
        EXPECT_EQ(trial["Result"].text(), c.status);
        // A patient who is not saved is stored as Null, not as 0; Heal below follows the same
        // rule.
        EXPECT_EQ(trial["Saved"].isNull(), !c.saved);
        EXPECT_EQ(trial["Treatments"].integer(), 1);
        EXPECT_EQ(trial["LastTreatment"].text(), "Inhaler");
        auto events = r.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["Action"].text(), "Prescribe");
        EXPECT_EQ(events[0]["Input"].text(), "Inhaler");
        EXPECT_EQ(events[0]["Output"].integer(), c.saved ? 1 : 0);
        auto rows = r.t.rows("SELECT * FROM [dataTreatments]");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["EventID"].text(), "jo01_001");
        EXPECT_EQ(rows[0]["Help"].integer(), c.help);
        EXPECT_EQ(rows[0]["Heal"].isNull(), !c.saved);
        EXPECT_TRUE(rows[0]["Harm"].isNull());  // one-treatment mode has no risk draw
    }
}

// One scripted episode of the demo's Clinic (risk mode) using notes, tests and treatments; every
// row it leaves is checked field by field.
TEST_F(ParticipantActions, ScriptedEpisodeLeavesEveryRowAsTheActionsWere) {
    std::filesystem::copy(std::filesystem::path(ORVEX_SOURCE_DIR) / "content" / "Patients",
                          t.folder.patientsFolder(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    start();
    // The chances are indexed by treatment and then by disease, so they can be fixed only after
    // start() has chosen the patient. With 100 and 0 in place, none of the four draws is left to
    // luck.
    const int d = app().model.patient.currentDisease;
    auto& treatments = app().model.treatments.treatments;
    treatments[2].help[d] = 100;  // Inhaler always helps, never hurts
    treatments[2].hurt[d] = 0;
    treatments[0].help[d] = 0;  // Antivirals never help, always hurt
    treatments[0].hurt[d] = 100;
    const auto& symptoms = app().model.patient.patientSymptoms;

    // An expected row holds what the screen showed when the action was taken, plus the arguments
    // its event should carry.
    struct Event {
        std::string simTime, health, action;
        int number;
        std::string input;
        bool output;
    };
    std::vector<Event> expected;
    // The lambda reads the clock and health labels at the moment it is called, so it has to run
    // just before the action. Called afterwards, it could pick up labels the action or a later
    // tick has changed.
    auto expect = [&](std::string action, int number, std::string input, bool output) {
        expected.push_back({main().lblClock.caption(), main().lblHealth.caption(),
                            std::move(action), number, std::move(input), output});
    };

    // 08:00 a passage of the description.
    const std::string& intro = main().txtIntro.text();
    ASSERT_GT(intro.size(), 20u);
    main().txtIntro.setSelection(0, 20);
    // The passage is read before the button is pressed, because noting it may change the
    // selection, and trimmed because the stored note has no surrounding blanks.
    const std::string passage = trimmed(main().txtIntro.selectedText());
    expect("AddSymptom", 1, passage, false);
    main().cmdEvidence.click();

    // 08:05 a typed comment, taken by Enter.
    fireClock(5);
    main().txtReasoning.setText("it's 100%_sure");
    // The quote, percent sign and underscore all have a meaning in SQL, and the text must come
    // back unchanged. Notes carry the number 1 every time, unlike tests and prescriptions, which
    // count up.
    expect("AddSymptom", 1, "it's 100%_sure", false);
    main().txtReasoning.keyPress(ui::keyEnter);

    // The fourth test (20 minutes), double clicked, and its result at 08:25.
    expect("Testing", 1, "TestPosition4", symptoms[3].state == "Present");
    // The event is written when the test is ordered, with its outcome already known, so its time
    // is 08:05 although the result appears only at 08:25.
    main().optTest[3].dblClick();
    fireClock(20);
    ASSERT_EQ(main().lblTestResult[3].caption(), symptoms[3].state);

    // The first note removed.
    main().lstSymptoms.setSelected(0, true);
    expect("RemoveSymptom", 1, passage, false);
    main().cmdRemove.click();

    // Two prescriptions: the helpful one's trend waits for the next health step, so the second
    // still reports it.
    main().lstTreatments.click(3);
    expect("Prescribe", 1, "Inhaler", true);
    main().cmdPrescribe.click();
    // The combo box and the list count differently: item 0 here is Antivirals, treatment index 0,
    // whereas position 3 in the list was Inhaler, treatment index 2.
    main().cboTreatment.chooseItem(0);
    expect("Prescribe", 2, "Antivirals", true);
    main().cmdPrescribe.click();
    // The health timer is fired by hand so that the last event is recorded with a changed health
    // label. If the recorder kept an old health value, that row would give it away.
    main().tmrHealth.fire();  // the health label now shows the harm

    // 08:25 the first test.
    main().optTest[0].click();
    expect("Testing", 2, "TestPosition1", symptoms[0].state == "Present");
    main().cmdIssue.click();
    // The first test is still pending at the end; its rows must nevertheless be complete, because
    // they are written at the order.
    endWith("Dead");

    auto events = this->events();
    // Stopping on a wrong count keeps the loop from reading past the end of either list.
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        auto& row = events[i];
        const Event& e = expected[i];
        // An ID is the subject, a two-digit trial and a three-digit event number. Putting two
        // zeros in front works here because the script leaves seven events; a tenth would need a
        // different build-up.
        EXPECT_EQ(row["EventID"].text(), "jo01_00" + std::to_string(i + 1));
        EXPECT_EQ(row["Subject"].text(), "jo");
        EXPECT_EQ(row["Trial"].integer(), 1);
        EXPECT_EQ(row["Date"].text(), "2026-12-18");
        EXPECT_EQ(row["Time"].text(), "09:30:00");
        EXPECT_EQ(row["SimTime"].text(), e.simTime);
        EXPECT_EQ(row["Health"].text(), e.health);
        EXPECT_EQ(row["Action"].text(), e.action);
        EXPECT_EQ(row["ActionNum"].integer(), e.number);
        EXPECT_EQ(row["Input"].text(), e.input);
        EXPECT_EQ(row["Output"].integer(), e.output ? 1 : 0);
        // No diagnosis is made in this episode, so every event hangs on the starting state 00.
        EXPECT_EQ(row["DiagnosisID"].text(), "jo01_00");
    }
    // The expected times were copied from the screen, so a clock error would cancel out in the
    // loop. These two fixed values, for the first test and the second prescription, catch that.
    EXPECT_EQ(expected[2].simTime, "08:05");
    EXPECT_EQ(expected[5].simTime, "08:25");

    auto notes = t.rows("SELECT * FROM [dataGetSymptoms] ORDER BY rowid");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]["EventID"].text(), "jo01_001");
    EXPECT_EQ(notes[0]["ListItem"].text(), passage);
    EXPECT_EQ(notes[0]["FromIntro"].integer(), 1);
    // Removing a note from the list keeps its row and marks it deleted, so the record still shows
    // that it was taken.
    EXPECT_EQ(notes[0]["Deleted"].integer(), 1);
    EXPECT_EQ(notes[1]["EventID"].text(), "jo01_002");
    EXPECT_EQ(notes[1]["ListItem"].text(), "it's 100%_sure");
    EXPECT_EQ(notes[1]["FromIntro"].integer(), 0);
    EXPECT_EQ(notes[1]["Deleted"].integer(), 0);

    auto tests = t.rows("SELECT * FROM [dataGetTests] ORDER BY rowid");
    ASSERT_EQ(tests.size(), 2u);
    // Each pair gives the zero-based test row and its event ID. The fourth test was ordered first,
    // as event 3, and the first test second, as event 7, so Number and Position must not be mixed
    // up.
    const std::pair<int, const char*> ordered[] = {{3, "jo01_003"}, {0, "jo01_007"}};
    for (int i = 0; i < 2; ++i) {
        auto [row, eventId] = ordered[i];
        EXPECT_EQ(tests[i]["EventID"].text(), eventId);
        EXPECT_EQ(tests[i]["Number"].integer(), i + 1);
        EXPECT_EQ(tests[i]["Position"].integer(), row + 1);
        EXPECT_EQ(tests[i]["Test"].text(), app().model.disease.symptomNames[row]);
        EXPECT_EQ(tests[i]["Result"].text(), symptoms[row].state);
    }

    auto prescriptions = t.rows("SELECT * FROM [dataTreatments] ORDER BY rowid");
    ASSERT_EQ(prescriptions.size(), 2u);
    EXPECT_EQ(prescriptions[0]["EventID"].text(), "jo01_005");
    EXPECT_EQ(prescriptions[0]["Number"].integer(), 1);
    EXPECT_EQ(prescriptions[0]["Treatment"].text(), "Inhaler");
    EXPECT_EQ(prescriptions[0]["Help"].integer(), 100);
    EXPECT_EQ(prescriptions[0]["Heal"].integer(), 1);
    EXPECT_EQ(prescriptions[0]["Hurt"].integer(), 0);
    // A side effect that did not strike is stored as Null, while the chance itself, 0, is stored
    // as a number.
    EXPECT_TRUE(prescriptions[0]["Harm"].isNull());
    EXPECT_EQ(prescriptions[1]["EventID"].text(), "jo01_006");
    EXPECT_EQ(prescriptions[1]["Number"].integer(), 2);
    EXPECT_EQ(prescriptions[1]["Treatment"].text(), "Antivirals");
    EXPECT_EQ(prescriptions[1]["Help"].integer(), 0);
    // Heal is 1 although Antivirals had no chance to help: Inhaler's improvement was still waiting
    // for the health step when this prescription was made.
    EXPECT_EQ(prescriptions[1]["Heal"].integer(), 1);
    EXPECT_EQ(prescriptions[1]["Hurt"].integer(), 100);
    EXPECT_EQ(prescriptions[1]["Harm"].integer(), 1);

    auto trial = trials().at(0);
    EXPECT_EQ(trial["Tests"].integer(), 2);
    EXPECT_EQ(trial["Treatments"].integer(), 2);
    EXPECT_EQ(trial["LastTreatment"].text(), "Antivirals");
}

}  // namespace
}  // namespace orvex
