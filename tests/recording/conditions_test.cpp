// The conditions of every trial: stored with its start row, the options as the screen holds them,
// the scenario, the program, the station, the seed and who played; and the UTC times.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "core/version.h"
#include "database/scenario_files.h"
#include "support/model_run.h"

namespace orvex {
namespace {

using testing::Row;
using testing::TestModel;

struct Conditions : ::testing::Test {
    // The generator's seed as large as a seed comes, which no 32-bit column of a server holds.
    TestModel t{TestModel::demo, std::numeric_limits<std::uint64_t>::max()};
    testing::ModelRun& harness = *t.harness;

    void SetUp() override {
        harness.run.currentSubject = "ana";
        harness.run.currentSetting = "Clinic";
        harness.run.trialNumber = 7;
        harness.run.currentScore = 1980;
        harness.run.testLengthSetting = "lengths";
        harness.run.conditions.participant = "Ana";
        harness.run.conditions.scenarioChecksum = std::string(64, 'c');
        frmOptions& options = harness.options();
        options.hsbLength.setValue(3);
        options.hsbRate.setValue(12);
        options.txtTime[0].setText("07");
        options.txtTime[1].setText("45");
        options.txtHealAward.setText("327");
        options.txtBeliefCost.setText("50.5");
        options.txtTestCost.setText("25 points");  // read as the number at its start
        options.txtInitScore.setText("1980");
        options.txtTestBuffer.setText("");
        options.txtBeliefBuffer.setText("2");
        options.chkDiagnoseAll.setValue(1);
        options.chkYoke.setValue(1);
        options.chkTreatments.setValue(1);  // checks both treatment boxes
        options.chkRisk.setValue(1);        // which clears "Only Allow One Treatment"
        options.chkUseNormalize.setValue(1);
    }
};

TEST_F(Conditions, EveryOptionAsTheScreenHoldsItWithTheRunBesideIt) {
    harness.model.record.recordTrialStart();
    auto rows = t.rows("SELECT * FROM [dataConditions]");
    ASSERT_EQ(rows.size(), 1u);
    Row& row = rows[0];
    const std::map<std::string, db::Value> expected{
        {"Subject", db::Value("ana")},
        {"Trial", db::Value(7)},
        {"Participant", db::Value("Ana")},
        {"Setting", db::Value("Clinic")},
        {"TestLengthSetting", db::Value("lengths")},
        {"Time", db::Value(3)},
        {"SimRate", db::Value(12)},
        {"StartHour", db::Value(7)},
        {"StartMin", db::Value(45)},
        {"InitScore", db::Value(1980.0)},
        {"TestBuffer", db::Value(0.0)},
        {"BeliefBuffer", db::Value(2.0)},
        {"TestCost", db::Value(25.0)},
        {"MaxBeliefCost", db::Value(50.5)},
        {"HealAward", db::Value(327.0)},
        {"CyclePatients", db::Value(0)},
        {"DiagnoseAllDiseases", db::Value(1)},
        {"YokeBeliefMeters", db::Value(1)},
        {"Normalize", db::Value(0)},
        {"DoTreatments", db::Value(1)},
        {"TreatmentProperty", db::Value(-1)},
        {"UseNormalizeScore", db::Value(1)},
        {"BestTreatment", db::Value(0)},
        {"ScenarioChecksum", db::Value(std::string(64, 'c'))},
        {"ProgramVersion", db::Value(std::string(programVersion()))},
        {"Station", db::Value("test-station")},
        {"Seed", db::Value("18446744073709551615")},
        {"Source", db::Value("participant")},
    };
    for (const auto& [field, value] : expected) EXPECT_EQ(row.at(field), value) << field;
    for (auto& [field, value] : row) EXPECT_FALSE(value.isNull()) << field;
    EXPECT_EQ(t.rows("SELECT [StartUtc] FROM [dataTrial]").at(0).at("StartUtc").text(),
              "2026-12-18T09:30:00.250Z");
}

// The conditions cannot be stored (their table is gone) and the moderator ends the program at
// the dialog: the start row goes with them.
TEST_F(Conditions, AStartRowIsNeverStoredWithoutItsConditions) {
    t.execute("DROP TABLE [dataConditions]");
    t.host.answers = {ui::Answer::No};
    EXPECT_THROW(harness.model.record.recordTrialStart(), ui::ProgramEnded);
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].title, "Problems opening table");
    EXPECT_TRUE(t.rows("SELECT * FROM [dataTrial]").empty());
}

// On the file the lock is met when the trial's table is opened, on the server when the
// conditions' row is stored after the start row: either way the retry stores both, once.
TEST_F(Conditions, ALockInTheWayOfTheConditionsIsRetriedWithTheStartRow) {
    auto other = t.connect(false);
    t.holdWriteLock(*other, "dataConditions");
    bool held = true;
    t.host.duringSleep = [&] {
        if (held) other->execute("ROLLBACK");
        held = false;
    };
    harness.model.record.recordTrialStart();
    EXPECT_FALSE(held);
    EXPECT_EQ(t.rows("SELECT * FROM [dataTrial]").size(), 1u);
    EXPECT_EQ(t.rows("SELECT * FROM [dataConditions]").size(), 1u);
}

TEST_F(Conditions, EventsAndTrialEndsCarryTheirUtcTime) {
    harness.model.record.recordTrialStart();
    t.host.utc += std::chrono::milliseconds(61'007);
    harness.model.record.recordEvent("Testing", 1, "TestPosition1", false);
    t.host.utc += std::chrono::hours(24 * 14);
    harness.model.record.recordTrialEnd(harness.model.display.feedback);
    EXPECT_EQ(t.rows("SELECT [TimeUtc] FROM [dataEvents]").at(0).at("TimeUtc").text(),
              "2026-12-18T09:31:01.257Z");
    EXPECT_EQ(t.rows("SELECT [EndUtc] FROM [dataTrial]").at(0).at("EndUtc").text(),
              "2027-01-01T09:31:01.257Z");
}

// Two stations starting at once on a content not stored yet: the second meets the first's store
// in progress, waits for it, and then finds the content there. It is stored once.
TEST(ScenarioContent, TwoStationsStartingOnANewContentStoreItOnce) {
    TestModel t;
    std::ofstream(t.folder.patientsFolder() / "jo.txt") << "A patient.";
    t.execute("UPDATE [tblPatients] SET [Intro] = 'jo.txt' WHERE rowid = 1");
    const auto files =
        db::scenarioFiles(db::readScenario(*t.connect(true)), t.folder.patientsFolder());
    const std::string checksum = db::scenarioChecksum(files);
    ASSERT_EQ(files.back().name, "Patients/jo.txt");

    // The first station's store, in progress.
    auto first = t.connect(false);
    first->beginWrite("dataScenarioContent");
    for (const auto& file : files)
        first->execute(
            "INSERT INTO [dataScenarioContent] ([Checksum], [Name], [Content]) "
            "VALUES (?, ?, ?)",
            {checksum, file.name, db::Value(db::Bytes{file.bytes})});
    bool committed = false;
    t.host.duringSleep = [&] {
        if (!committed) first->execute("COMMIT");
        committed = true;
    };
    t.harness->model.record.recordScenarioContent();
    EXPECT_TRUE(committed);
    EXPECT_EQ(t.harness->run.conditions.scenarioChecksum, checksum);
    auto stored = t.rows("SELECT [Name], [Content] FROM [dataScenarioContent] ORDER BY rowid");
    ASSERT_EQ(stored.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(stored[i].at("Name").text(), files[i].name);
        EXPECT_EQ(stored[i].at("Content"), db::Value(db::Bytes{files[i].bytes}));
    }
}

}  // namespace
}  // namespace orvex
