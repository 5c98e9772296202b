// The scenario as files: export then import gives back the same content and leaves the recorded
// rows alone; an import with faults reports every one of them and changes nothing.
#include <gtest/gtest.h>

#include "database/table_description.h"
#include "lab_study.h"
#include "screens/frmOrvex.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;

std::vector<testing::Row> scenarioRows(LabStudy& s) {
    std::vector<testing::Row> all;
    for (const auto& table : db::scenarioTables())
        for (auto& row : s.rows("SELECT '" + std::string(table.table) + "' AS [table], * FROM [" +
                                std::string(table.table) + "] ORDER BY rowid"))
            all.push_back(row);
    return all;
}

// Replaces line `line` (from 1) of a file with `text`.
void editLine(const fs::path& file, int line, const std::string& text) {
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) start = all.find("\r\n", start) + 2;
    const std::size_t end = all.find("\r\n", start);
    all.replace(start, end - start, text);
    std::ofstream(file, std::ios::binary) << all;
}

TEST(ScenarioFiles, ExportThenImportGivesBackTheSameContentAndKeepsTheRecords) {
    LabStudy s;
    s.execute("INSERT INTO [dataEvents] ([EventID], [Subject]) VALUES ('jo01_001', 'jo')");
    // Texts a spreadsheet must keep: commas, quotes, a line break; a Null and an empty text.
    s.execute("UPDATE [tblPatients] SET [Name] = ? WHERE rowid = 1",
              {db::Value(std::string("Lee, \"Sam\"\r\nJr"))});
    s.execute("UPDATE [tblAppDefault] SET [TestLengthSetting] = '' WHERE [Setting] = 'Clinic'");
    const auto before = scenarioRows(s);
    const fs::path dir = s.dir / "scenario";
    auto run = s.lab({"scenario", "export", dir.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    for (const auto& table : db::scenarioTables())
        EXPECT_TRUE(fs::exists(dir / (std::string(table.table) + ".csv"))) << table.table;

    s.execute("DELETE FROM [tblVocabulary]");
    s.execute("UPDATE [tblTests] SET [Length] = 99");
    run = s.lab({"scenario", "import", dir.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(scenarioRows(s), before);
    EXPECT_EQ(s.rows("SELECT * FROM [dataEvents]").size(), 1u);
}

TEST(ScenarioFiles, AnImportWithThreeFaultsReportsAllThreeAndChangesNothing) {
    LabStudy s;
    const fs::path dir = s.dir / "scenario";
    ASSERT_EQ(s.lab({"scenario", "export", dir.string()}).exit, 0);
    s.execute("DELETE FROM [tblVocabulary] WHERE rowid = 1");
    const auto before = scenarioRows(s);

    // A rate of 130, a length that is no number, a patient whose description file is missing.
    auto base = testing::readCsvFile(dir / "tblBaseRates.csv");
    ASSERT_GE(base.size(), 2u);
    std::string row;
    for (std::size_t f = 0; f < base[1].fields.size(); ++f)
        row += (f ? "," : "") + (f == 2 ? std::string("130") : base[1].fields[f].text);
    editLine(dir / "tblBaseRates.csv", 2, row);
    editLine(dir / "tblTests.csv", 3, "Clinic,soon");
    auto patients = testing::readCsvFile(dir / "tblPatients.csv");
    row.clear();
    for (std::size_t f = 0; f < patients[1].fields.size(); ++f)
        row += (f ? "," : "") + (f == 7 ? std::string("gone.txt") : patients[1].fields[f].text);
    editLine(dir / "tblPatients.csv", 2, row);

    auto run = s.lab({"scenario", "import", dir.string()});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("tblBaseRates.csv, line 2, column 3: D1: 130 is out of range: 0 to 100"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tblTests.csv, line 3, column 2: Length: \"soon\" is not a number"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tblPatients.csv, line 2"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("gone.txt"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(scenarioRows(s), before);
}

// The options file of an import holds the numbers the score's arithmetic takes only within their
// ranges: nothing is cut or narrowed, the file is refused naming line, column, field and range.
TEST(ScenarioFiles, OptionsOutsideTheirRangesAreRefusedNotCut) {
    LabStudy s;
    const fs::path dir = s.dir / "scenario";
    ASSERT_EQ(s.lab({"scenario", "export", dir.string()}).exit, 0);
    const auto before = scenarioRows(s);
    auto options = testing::readCsvFile(dir / "tblAppDefault.csv");
    ASSERT_GE(options.size(), 3u);
    const auto& header = options[0].fields;
    auto column = [&](const std::string& name) {
        std::size_t c = 0;
        while (header.at(c).text != name) ++c;
        return c;
    };
    auto withValues = [&](std::size_t line, std::map<std::size_t, std::string> values) {
        std::string row;
        for (std::size_t f = 0; f < options[line].fields.size(); ++f) {
            std::string text = values.count(f) ? values[f] : options[line].fields[f].text;
            if (text.find(',') != std::string::npos) text = "\"" + text + "\"";
            row += (f ? "," : "") + text;
        }
        editLine(dir / "tblAppDefault.csv", static_cast<int>(line) + 1, row);
    };
    const std::size_t heal = column("HealAward"), cost = column("MaxBeliefCost"),
                      score = column("InitScore");
    withValues(1, {{heal, "400"}, {cost, "100000"}});
    withValues(2, {{score, "9999999999"}});

    auto run = s.lab({"scenario", "import", dir.string()});
    EXPECT_EQ(run.exit, 1);
    for (const std::string& finding :
         {"error: tblAppDefault.csv, line 2, column " + std::to_string(heal + 1) +
              ", Heal Award (HealAward): 400 is outside 0 to 327.",
          "error: tblAppDefault.csv, line 2, column " + std::to_string(cost + 1) +
              ", Maximum Belief Cost (MaxBeliefCost): 100000 is outside 0 to 32767.",
          "error: tblAppDefault.csv, line 3, column " + std::to_string(score + 1) +
              ", Initial Score (InitScore): 9999999999 is outside -1000000000 to 1000000000."})
        EXPECT_NE(run.err.find(finding), std::string::npos) << finding << "\n" << run.err;
    EXPECT_EQ(scenarioRows(s), before);

    // At the limits the file is taken as it stands.
    withValues(1, {{heal, "327"}, {cost, "32767"}});
    withValues(2, {{score, "-1000000000"}});
    run = s.lab({"scenario", "import", dir.string()});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(s.rows("SELECT [InitScore] FROM [tblAppDefault] ORDER BY rowid")[1]
                  .at("InitScore")
                  .number(),
              -1e9);
}

TEST(ScenarioFiles, FilesOfTheWrongShapeAreNamedAndTheScenarioCheckRunsOnSoundFiles) {
    struct {
        const char* file;
        int line;
        const char* text;
        const char* finding;
    } cases[] = {
        {"tblTests.csv", 1, "Setting,Length,Extra",
         "tblTests.csv, line 1, column 3: \"Extra\" is no field"},
        {"tblTests.csv", 1, "Setting", "tblTests.csv, line 1: the field Length is missing"},
        {"tblTests.csv", 2, "Clinic,30,7",
         "tblTests.csv, line 2: the row has 3 fields, the header 2"},
        // A blank header line is skipped: the first row then stands for the header.
        {"tblAppDefault.csv", 1, "", "tblAppDefault.csv, line 2, column 1: \"Clinic\" is no field"},
        {"tblBaseRates.csv", 2, "Clinic,3,50,50,,,,",
         "tblBaseRates.csv, line 2, column 5: D3 is empty, but Count says 3"},
        {"tblVocabulary.csv", 2, "Disease,\"Flu, bad\"", "holds a comma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finding);
        LabStudy s;
        const fs::path dir = s.dir / "scenario";
        ASSERT_EQ(s.lab({"scenario", "export", dir.string()}).exit, 0);
        editLine(dir / c.file, c.line, c.text);
        auto run = s.lab({"scenario", "import", dir.string()});
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find(c.finding), std::string::npos) << run.err;
    }
}

TEST(ScenarioFiles, ImportIntoTheStudyWaitsForTheProgramToClose) {
    // One program per folder holds for the file; a server's stations keep the scenario they
    // loaded while an import replaces it (a test of its own).
    ORVEX_FILE_ONLY();
    LabStudy s;
    const fs::path dir = s.dir / "scenario";
    ASSERT_EQ(s.lab({"scenario", "export", dir.string()}).exit, 0);
    db::AppFolderLock running(s.folder);
    auto run = s.lab({"scenario", "import", dir.string()});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("already running"), std::string::npos) << run.err;
}

// On a server the stations keep running while the scenario is imported: one that had loaded
// the scenario goes on with it and labels its trials with its checksum; one started afterwards
// loads the new one; each content is kept once.
TEST(ScenarioFiles, ImportOnAServerLeavesRunningStationsOnTheScenarioTheyLoaded) {
    if (!testing::onServer()) GTEST_SKIP() << "runs in the server pass";
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [ShowOptions] = '0'");
    s.scriptLogin("jo", "Clinic");
    s.app->startup.load();
    const std::string before = s.app->conditions.scenarioChecksum;

    const fs::path dir = s.dir / "scenario";
    ASSERT_EQ(s.lab({"scenario", "export", dir.string()}).exit, 0);
    // The first patient renamed: a content of its own.
    {
        std::ifstream in(dir / "tblPatients.csv", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const auto second = all.find("\r\n") + 2;
        const auto comma = all.find(',', second);
        all.replace(second, comma - second, "Renamed");
        std::ofstream(dir / "tblPatients.csv", std::ios::binary | std::ios::trunc) << all;
    }
    auto imported = s.lab({"scenario", "import", dir.string()});
    ASSERT_EQ(imported.exit, 0) << imported.err;

    // The running station's next trial: the scenario it loaded, under its checksum.
    s.app->patient.setOutcome("Dead");
    s.app->cycle.endPatient();
    s.app->main().cmdNextPatient.click();
    auto trials = s.rows(
        "SELECT [Trial], [ScenarioChecksum] FROM [dataConditions] WHERE [Subject] = 'jo' "
        "ORDER BY [Trial]");
    ASSERT_EQ(trials.size(), 2u);
    for (const auto& trial : trials) EXPECT_EQ(trial.at("ScenarioChecksum").text(), before);

    // A station started after the import loads the new scenario.
    s.app = std::make_unique<App>(s.host, *s.database, s.random, s.folder);
    s.scriptLogin("ann", "Clinic");
    s.app->startup.load();
    const std::string after = s.app->conditions.scenarioChecksum;
    EXPECT_NE(after, before);
    auto annTrial =
        s.rows("SELECT [ScenarioChecksum] FROM [dataConditions] WHERE [Subject] = 'ann'");
    ASSERT_EQ(annTrial.size(), 1u);
    EXPECT_EQ(annTrial[0].at("ScenarioChecksum").text(), after);
    auto patients = s.rows(
        "SELECT [Checksum], [Content] FROM [dataScenarioContent] WHERE [Name] = 'tblPatients.csv'");
    ASSERT_EQ(patients.size(), 2u);
    for (const auto& row : patients) {
        const bool renamed = row.at("Content").text().find("Renamed") != std::string::npos;
        EXPECT_EQ(row.at("Checksum").text(), renamed ? after : before);
    }
}

}  // namespace
}  // namespace orvex
