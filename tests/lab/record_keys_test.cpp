// Keys that name two episodes: "P1" in trial 105 and "P11" in trial 5 key their events, notes,
// tests, prescriptions and states alike. Recorded by the program, every row still joins its own
// event by Subject, Trial and the key, a note removed in one episode is never the other's, a
// one-participant export holds that participant's rows only, and the check names the shared
// keys; in a file made before Subject and Trial stood beside the keys the check names them too.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "database/schema_upgrade.h"
#include "diagnosis/frmDiagnosis.h"
#include "lab_study.h"
#include "screens/frmOrvex.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;
using testing::readCsvFile;

// One episode of seven actions: three notes, a test, a diagnosis, a prescription and the
// removal of the note `removed`.
void playEpisode(LabStudy& s, const std::string& name, const std::string& removed) {
    s.app = std::make_unique<App>(s.host, *s.database, s.random, s.folder);
    s.scriptLogin(name, "Clinic");
    s.app->startup.load();
    frmOrvex& main = s.app->main();
    for (const char* note : {"cough", "fever", "rash"}) {
        main.txtReasoning.setText(note);
        main.cmdNoteSymptom.click();
    }
    main.optTest[1].click();
    main.cmdIssue.click();
    s.host.onModal("frmDiagnosis", [](ui::Form& form) {
        auto& screen = static_cast<frmDiagnosis&>(form);
        screen.cboHypothesis[0].chooseItem(0);
        screen.cmdTests.click();
    });
    main.cmdDiagnosis.click();
    main.lstTreatments.click(2);
    main.cmdPrescribe.click();
    for (int i = 0; i < main.lstSymptoms.count(); ++i)
        main.lstSymptoms.setSelected(i, main.lstSymptoms.items()[i].ends_with(removed));
    main.cmdRemove.click();
    s.app->model.patient.setOutcome("Time End");
    s.app->cycle.endPatient();
}

std::int64_t count(LabStudy& s, const std::string& sql) {
    return s.rows("SELECT count(*) AS [n] FROM " + sql)[0].at("n").integer();
}

TEST(RecordKeys, TwoEpisodesOfOneKeyTextAreToldApartInEveryRow) {
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [ShowOptions] = '0'");
    s.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score]) VALUES "
        "('P1', 'Clinic', 104, 2000), ('P11', 'Clinic', 4, 2000)");
    playEpisode(s, "P1", "fever");
    playEpisode(s, "P11", "cough");  // P1's cough is the first of the text with the same prefix

    // The collision is real: the seven event keys of the two episodes are the same texts.
    EXPECT_EQ(count(s, "[dataEvents] WHERE [EventID] LIKE 'P1105!_%' ESCAPE '!'"), 14);
    EXPECT_EQ(count(s, "(SELECT DISTINCT [EventID] FROM [dataEvents]) AS k"), 7);
    for (const char* table :
         {"dataGetTests", "dataGetSymptoms", "dataTreatments", "dataHypotheses"}) {
        const std::string t = std::string("[") + table + "]";
        EXPECT_GT(count(s, t), 0) << table;
        EXPECT_EQ(count(s, t + " d WHERE (SELECT count(*) FROM [dataEvents] e WHERE e.[Subject] = "
                               "d.[Subject] AND e.[Trial] = d.[Trial] AND e.[EventID] = "
                               "d.[EventID]) <> 1"),
                  0)
            << table << ": a row that does not join exactly one event";
        EXPECT_EQ(count(s, t + " d WHERE (SELECT count(*) FROM [dataEvents] e WHERE e.[EventID] = "
                               "d.[EventID]) <> 2"),
                  0)
            << table << ": on the key alone every row joins both episodes' events";
    }
    // Both episodes' first states share their key; each row names its own episode.
    EXPECT_EQ(count(s, "[dataHypothesisState] WHERE [StateID] = 'P1105_01'"), 2);
    EXPECT_EQ(count(s,
                    "[dataHypothesisState] h WHERE NOT EXISTS (SELECT 1 FROM [dataEvents] e "
                    "WHERE e.[Subject] = h.[Subject] AND e.[Trial] = h.[Trial] AND "
                    "e.[DiagnosisID] = h.[StateID])"),
              0);
    // Each removal marked its own episode's note.
    auto deleted = s.rows(
        "SELECT [Subject], [Trial], [ListItem] FROM [dataGetSymptoms] WHERE [Deleted] = '1' "
        "ORDER BY rowid");
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[0].at("Subject").text() + deleted[0].at("ListItem").text(), "P1fever");
    EXPECT_EQ(deleted[1].at("Subject").text() + deleted[1].at("ListItem").text(), "P11cough");

    // A one-participant export holds that participant's rows only, every one of them.
    auto run = s.lab({"export", "--out", (s.dir / "p1").string(), "--subject", "P1"});
    ASSERT_EQ(run.exit, 0) << run.err;
    for (const char* table :
         {"dataTrial", "dataConditions", "dataEvents", "dataGetTests", "dataGetSymptoms",
          "dataTreatments", "dataHypotheses", "dataHypothesisState"}) {
        auto records = readCsvFile(s.dir / "p1" / (std::string(table) + ".csv"));
        ASSERT_FALSE(records.empty()) << table;
        const auto& header = records[0].fields;
        std::size_t subject = 0;
        while (subject < header.size() && header[subject].text != "Subject") ++subject;
        ASSERT_LT(subject, header.size()) << table;
        for (std::size_t r = 1; r < records.size(); ++r)
            EXPECT_EQ(records[r].fields.at(subject).text, "P1") << table << " row " << r;
        EXPECT_EQ(static_cast<std::int64_t>(records.size() - 1),
                  count(s, std::string("[") + table + "] WHERE [Subject] = 'P1'"))
            << table;
    }
    // And the scenario content P1's trial ran on, every file of it.
    EXPECT_EQ(
        static_cast<std::int64_t>(readCsvFile(s.dir / "p1" / "dataScenarioContent.csv").size() - 1),
        count(s,
              "[dataScenarioContent] WHERE [Checksum] IN (SELECT [ScenarioChecksum] FROM "
              "[dataConditions] WHERE [Subject] = 'P1')"));

    // The check names the key texts that name both episodes.
    run = s.lab({"check"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find("warning: The event key (EventID) \"P1105_007\" names more than one "
                           "episode: P1 trial 105, P11 trial 5;"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("warning: The state key (StateID, DiagnosisID) \"P1105_01\" names more "
                           "than one episode: P1 trial 105, P11 trial 5;"),
              std::string::npos)
        << run.err;
}

TEST(RecordKeys, TheCheckNamesTheSharedKeysOfAFileMadeBeforeTheyWereToldApart) {
    ORVEX_FILE_ONLY();
    LabStudy s;
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/tests/database/fixtures/schema_v1.sql");
    std::stringstream schema;
    schema << in.rdbuf();
    fs::remove(s.folder.databaseFile());
    db::SqlCipherBackend::create(
        s.folder.databaseFile(), s.password,
        schema.str() + "\n" + db::demoContentScript() +
            "\nINSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [DiagnosisID]) VALUES "
            "('P1105_007', 'P1', 105, 'P1105_01'), ('P1105_007', 'P11', 5, 'P1105_01'), "
            "('jo01_001', 'jo', 1, 'jo01_00');\n"
            "INSERT INTO [dataHypothesisState] ([StateID]) VALUES ('P1105_01'), ('P1105_01'), "
            "('zz02_00'), ('zz02_00');\n");
    auto run = s.lab({"check"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find("warning: The event key (EventID) \"P1105_007\" names more than one "
                           "episode: P1 trial 105, P11 trial 5;"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("\"P1105_01\" names more than one episode: P1 trial 105, P11 trial 5, "
                           "2 dataHypothesisState row(s) kept without their episode;"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("\"zz02_00\" names more than one episode: 2 dataHypothesisState"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("jo01_"), std::string::npos) << run.err;
    // The check's first look brought the file to the current schema.
    db::SqlCipherBackend file(s.folder.databaseFile(), s.password);
    auto statement = file.open(true)->query("PRAGMA user_version", {});
    std::vector<db::Value> row;
    ASSERT_TRUE(statement->step(row));
    EXPECT_EQ(row[0].integer(), db::currentSchemaVersion);
}

}  // namespace
}  // namespace orvex
