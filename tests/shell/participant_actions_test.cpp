// The participant's notes, tests and treatments through the patient cycle: the screen each
// episode starts from, the controls its end disables, and what the clock's ticks deliver.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;

struct ParticipantActions : ::testing::Test, EpisodeRun {};

TEST_F(ParticipantActions, NotesListAndHighlightDoNotCarryOverToTheNextPatient) {
    std::filesystem::copy(std::filesystem::path(ORVEX_SOURCE_DIR) / "content" / "Patients",
                          t.folder.patientsFolder(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    start();
    ASSERT_GT(main().txtIntro.text().size(), 100u);
    main().txtIntro.setSelection(5, 20);
    main().cmdEvidence.click();
    main().txtReasoning.setText("half typed");
    ASSERT_EQ(main().lstSymptoms.count(), 1);
    main().txtIntro.setSelection(5, 20);
    endWith("Dead");
    for (const ui::Button* button : {&main().cmdEvidence, &main().cmdNoteSymptom, &main().cmdRemove})
        EXPECT_FALSE(button->enabled()) << button->name();

    main().cmdNextPatient.click();
    EXPECT_EQ(main().lstSymptoms.count(), 0);
    EXPECT_EQ(main().txtReasoning.text(), "");
    ASSERT_GT(main().txtIntro.text().size(), 100u);
    EXPECT_EQ(main().txtIntro.selLength(), 0);
    for (const ui::Button* button : {&main().cmdEvidence, &main().cmdNoteSymptom, &main().cmdRemove})
        EXPECT_TRUE(button->enabled()) << button->name();
    main().cmdEvidence.click();
    EXPECT_EQ(prompts().back(), "Please highlight background text you wish to note");
    EXPECT_EQ(main().lstSymptoms.count(), 0);
}

// The first test of the demo's Clinic takes 30 minutes; the result shows on the tick at which
// the clock shows its due time, through the clock timer's own tick.
TEST_F(ParticipantActions, ResultComesOnTheTickShowingTheDueTimeAcrossTheDial) {
    struct { int hour, minute; const char* due; } cases[] = {
        {11, 50, "12:20"}, {12, 50, "01:20"}, {12, 30, "01:00"}};
    for (const auto& c : cases) {
        EpisodeRun r;
        r.setClock(4, 5, c.hour, c.minute);
        r.start();
        SCOPED_TRACE(c.due);
        r.main().optTest[0].click();
        r.main().cmdIssue.click();
        EXPECT_EQ(r.main().lblETA[0].caption(), c.due);
        for (int minute = 1; minute < 30; ++minute) {
            r.fireClock(1);
            ASSERT_EQ(r.main().lblTestResult[0].caption(), "") << r.main().lblClock.caption();
        }
        EXPECT_FALSE(r.main().cmdIssue.enabled());
        r.fireClock(1);
        EXPECT_EQ(r.main().lblClock.caption(), c.due);
        const std::string state = r.app().patient.patientSymptoms[0].state;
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
    setOptions("[DiagnoseAfterTests] = 1");
    start();
    fireClock(30);
    main().optTest[0].click();
    main().cmdIssue.click();
    fireClock(30);
    EXPECT_FALSE(app().episode.running);
    EXPECT_EQ(patient().status, "Time End");
    EXPECT_EQ(main().lblTestResult[0].caption(), app().patient.patientSymptoms[0].state);
    EXPECT_FALSE(main().cmdIssue.enabled());
    EXPECT_FALSE(main().tmrForceDiagnosisAfterTest.enabled());
}

TEST_F(ParticipantActions, EachPatientStartsWithFreshTestRows) {
    start();
    main().optTest[1].click();
    main().cmdIssue.click();
    fireClock(45);
    ASSERT_NE(main().lblTestResult[1].caption(), "");
    main().optTest[2].click();
    main().cmdIssue.click();
    endWith("Dead");
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(main().optTest[i].enabled()) << i;
    EXPECT_FALSE(main().cmdIssue.enabled());

    main().cmdNextPatient.click();
    EXPECT_EQ(app().episode.testCount, 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(main().optTest[i].enabled()) << i;
        EXPECT_FALSE(main().optTest[i].value()) << i;
        EXPECT_EQ(main().lblETA[i].caption(), "") << i;
        EXPECT_EQ(main().lblTestResult[i].caption(), "") << i;
        EXPECT_EQ(main().chartETA[i].passed(), 0) << i;
        EXPECT_FALSE(app().tests.tests[i].issued) << i;
    }
    EXPECT_TRUE(main().cmdIssue.enabled());
    fireClock(60);  // the test ordered before the end delivers nothing now
    EXPECT_EQ(main().lblTestResult[2].caption(), "");
}

}  // namespace
}  // namespace orvex
