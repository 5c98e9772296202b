// The trial rows: started when an episode starts, completed when it ends.
#include <gtest/gtest.h>

#include "shell/episode_run.h"

namespace orvex {
namespace {

using testing::EpisodeRun;
using testing::Row;

// Starts an episode, then completes or interrupts it, and reads the dataTrial table back to see
// which columns each step fills. The fixture inherits the episode driver, so the tests reach the
// application, its database and its simulated clock without a qualifier, and each test gets a
// fresh set. One row serves a whole episode: the start inserts it with the end columns null, and
// the end finds that same row and fills them in. An end therefore needs its start row to be there.
struct TrialRecord : ::testing::Test, EpisodeRun {};

TEST_F(TrialRecord, StartRowNamesWhoWhatPatientAndTheScoreBefore) {
    // Set before the start because the row takes its date and time from this clock. The one-digit
    // month, day, minute and second show the padding, 9 becoming "09".
    t.host.clock = {2026, 5, 6, 14, 3, 9};
    start("Ann");
    auto rows = trials();
    ASSERT_EQ(rows.size(), 1u);
    Row& row = rows[0];
    const modPatient& patients = app().model.patient;
    EXPECT_EQ(row["Subject"].text(), "Ann");
    EXPECT_EQ(row["Setting"].text(), "Clinic");
    EXPECT_EQ(row["Date"].text(), "2026-05-06");
    EXPECT_EQ(row["StartTime"].text(), "14:03:09");
    EXPECT_EQ(row["Trial"].integer(), 1);
    // The index counts from 0 and the stored ID from 1, so index 4 is stored as 5.
    EXPECT_EQ(row["PatientID"].integer(), patients.currentPatient + 1);
    EXPECT_EQ(row["Disease"].text(), app().model.disease.diseaseNames.at(patients.currentDisease));
    // One digit per symptom name, the six symptom rows last.
    std::string present(app().model.disease.symptomCount - 6, '0');
    // With 10 symptom names the text is four zeros followed by these six flags, index 0 first.
    for (int s = 0; s < 6; ++s) present += patients.patientSymptoms.at(s).present ? "1" : "0";
    EXPECT_EQ(row["TestResults"].text(), present);
    EXPECT_EQ(row["Score"].integer(), 2000);
    // Null, not 0 or an empty text, marks what the end has yet to fill in.
    for (const char* field : {"EndTime", "SimTime", "ActualTime", "EndHealth", "Tests", "Result",
                              "Penalty", "Saved", "pLastHarm"})
        EXPECT_TRUE(row[field].isNull()) << field;
}

TEST_F(TrialRecord, EndRowTakesTheEpisodesCountsHealthAndTheFeedbackTextsShown) {
    // Risk decides the harm columns, saved decides Saved and Result. The third case splits the
    // two, so a null Saved cannot be put down to risk being off.
    struct {
        bool risk, saved;
    } cases[] = {{true, true}, {false, false}, {true, false}};
    for (const auto& c : cases) {
        // Each case uses its own run and database in place of the fixture's, so exactly one row is
        // there to check.
        EpisodeRun r;
        r.start();
        r.t.host.clock = {2026, 12, 18, 10, 1, 2};
        App& app = r.app();
        // Changed after the start: the harm columns follow the box as it stands when the end is
        // recorded.
        r.options().chkRisk.setValue(c.risk);
        app.model.health.healthTenths = 873;
        app.run.episode.testCount = 2;
        app.run.episode.diagnosisCount = 1;
        app.run.episode.treatmentCount = 3;
        app.run.episode.patientSaved = c.saved;
        app.run.currentScore = 2058;
        app.run.lastPenalty = 18;
        // Beliefs and probabilities travel as the texts shown, so "0.80" must reach the row with
        // its trailing zero.
        FeedbackTexts feedback;
        feedback.guess = "Bronchitis";
        feedback.lastTreatment = "Inhaler";
        feedback.guessBelief = "0.80";
        feedback.diseaseBelief = "0.40";
        feedback.pGuess = "0.60";
        feedback.pDisease = "0.35";
        feedback.correctTreatment = "Antibiotics";
        feedback.pLastHeal = "0.75";
        feedback.pCorrectHeal = "0.80";
        feedback.pLastHarm = "0.05";
        feedback.pCorrectHarm = "0.10";
        // The end of the episode as the patient cycle leaves it once the feedback is shown.
        app.model.patient.setOutcome(c.saved ? "Correct Treatment" : "Diagnosed Wrong");
        app.run.episode.simTimeText = "00:01";
        app.run.episode.actualTimeText = "0:00";
        app.model.record.recordTrialEnd(feedback);

        std::string label = std::string(c.risk ? "risk" : "-") + (c.saved ? "/saved" : "/-");
        auto rows = r.trials();
        ASSERT_EQ(rows.size(), 1u) << label;
        Row& row = rows[0];
        EXPECT_EQ(row["EndTime"].text(), "10:01:02") << label;
        EXPECT_EQ(row["SimTime"].text(), "00:01") << label;
        EXPECT_EQ(row["ActualTime"].text(), "0:00") << label;
        // Health is kept in whole tenths, so 873 is stored as 87.3.
        EXPECT_EQ(row["EndHealth"].number(), 87.3) << label;
        EXPECT_EQ(row["Tests"].integer(), 2) << label;
        EXPECT_EQ(row["Diagnoses"].integer(), 1) << label;
        EXPECT_EQ(row["Treatments"].integer(), 3) << label;
        EXPECT_EQ(row["Guess"].text(), "Bronchitis") << label;
        EXPECT_EQ(row["GuessBelief"].text(), "0.80") << label;
        EXPECT_EQ(row["DiseaseBelief"].text(), "0.40") << label;
        EXPECT_EQ(row["pGuess"].text(), "0.60") << label;
        EXPECT_EQ(row["pDisease"].text(), "0.35") << label;
        EXPECT_EQ(row["LastTreatment"].text(), "Inhaler") << label;
        EXPECT_EQ(row["CorrectTreatment"].text(), "Antibiotics") << label;
        EXPECT_EQ(row["pLastHeal"].text(), "0.75") << label;
        EXPECT_EQ(row["pCorrectHeal"].text(), "0.80") << label;
        // With risk off both harm columns stay null, even though the feedback holds "0.05" and
        // "0.10".
        EXPECT_EQ(row["pLastHarm"].isNull(), !c.risk) << label;
        EXPECT_EQ(row["pCorrectHarm"].isNull(), !c.risk) << label;
        if (c.risk) {
            EXPECT_EQ(row["pCorrectHarm"].text(), "0.10") << label;
        }
        EXPECT_EQ(row["Penalty"].number(), 18.0) << label;
        EXPECT_EQ(row["Score"].integer(), 2058) << label;
        EXPECT_EQ(row["Result"].text(), c.saved ? "Correct Treatment" : "Diagnosed Wrong") << label;
        // An unsaved patient leaves Saved null; the column does not get a 0.
        EXPECT_EQ(row["Saved"].isNull(), !c.saved) << label;
        if (c.saved) {
            EXPECT_EQ(row["Saved"].integer(), 1) << label;
        }
        EXPECT_EQ(row["Subject"].text(), "jo") << label;  // the start fields stay
    }
}

TEST_F(TrialRecord, EndFindsItsOwnRowAmongOtherSubjectsAndTrials) {
    // The highest trial of jo is 7, so the start below takes 8. jo2 already has a trial 8, which
    // an end matching on the number alone could complete instead. The rows must go in before the
    // start, which works out the number.
    t.execute(
        "INSERT INTO [dataTrial] ([Subject], [Trial], [Score]) VALUES ('jo2', 8, 5), "
        "('Jo', 1, 6), ('jo', 7, 850)");
    start();
    ASSERT_EQ(app().run.trialNumber, 8);  // continues from the subject's highest trial
    endWith("Time End");
    // Insertion order puts the three seeded rows first and the started one at index 3.
    auto rows = t.rows("SELECT [Subject], [Trial], [Result] FROM [dataTrial] ORDER BY rowid");
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(rows[i]["Result"].isNull()) << i;
    EXPECT_EQ(rows[3]["Trial"].integer(), 8);
    EXPECT_EQ(rows[3]["Result"].text(), "Time End");
}

TEST_F(TrialRecord, EndWithoutItsStartRowEndsTheProgram) {
    start();
    // Removed between start and end, so the end has no row to complete. It must report that and
    // stop the program.
    t.execute("DELETE FROM [dataTrial]");
    patient().status = "Time End";
    EXPECT_THROW(app().cycle.endPatient(), ui::ProgramEnded);
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].prompt, "Trial start index somehow was not stored");
    EXPECT_EQ(t.host.shown[0].title, "Error post-recording trial");
    EXPECT_FALSE(t.database->isOpen());
    // The failed end does not insert a row of its own in place of the lost one.
    EXPECT_TRUE(trials().empty());
}

TEST_F(TrialRecord, EpisodeInterruptedByTheEndOfTheProgramLeavesItsRowStarted) {
    start();
    // Moved off 2000 so that a score written during the unload would show in the row.
    app().run.currentScore = 1700;
    fireClock(30);
    EXPECT_THROW(main().unload(), ui::ProgramEnded);
    auto rows = trials();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Trial"].integer(), 1);
    EXPECT_EQ(rows[0]["Score"].integer(), 2000);  // the score before the episode
    for (const char* field : {"EndTime", "SimTime", "ActualTime", "EndHealth", "Result", "Saved"})
        EXPECT_TRUE(rows[0][field].isNull()) << field;
}

}  // namespace
}  // namespace orvex
