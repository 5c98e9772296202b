// The tool's commands on a study folder: usage and exit codes, the export read back against the
// database, the codebook, the scenario files and their import, the check and the summary.
#include <gtest/gtest.h>

#include <set>

#include "core/version.h"
#include "database/table_description.h"
#include "lab_study.h"
#include "screens/frmOrvex.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;
using testing::readCsvFile;

// Two participants' episodes with notes, tests and prescriptions; texts that need quoting.
void recordRun(LabStudy& s) {
    s.execute("UPDATE [tblAppDefault] SET [ShowOptions] = 0");
    for (const char* name : {"jo", "Ann"}) {
        s.app = std::make_unique<App>(s.host, *s.database, s.random, s.folder);
        s.scriptLogin(name, "Clinic");
        s.app->startup.load();
        frmOrvex& main = s.app->main();
        for (int episode = 0; episode < 2; ++episode) {
            if (episode) main.cmdNextPatient.click();
            main.txtReasoning.setText("fever, \"high\"");
            main.cmdNoteSymptom.click();
            main.optTest[1].click();
            main.cmdIssue.click();
            for (int i = 0; i < 40; ++i) main.tmrClock.fire();
            main.lstTreatments.click(2);
            main.cmdPrescribe.click();
            s.app->patient.setOutcome(episode ? "Dead" : "Time End");
            s.app->cycle.endPatient();
        }
    }
}

TEST(LabCommands, UsageErrorsAndHelpHaveTheirExitCodes) {
    LabStudy s;
    struct {
        std::vector<std::string> args;
        int exit;
    } cases[] = {
        {{}, 2},
        {{"bogus"}, 2},
        {{"--help"}, 0},
        {{"export", "--help"}, 0},
        {{"scenario", "--help"}, 0},
        {{"check", "--help"}, 0},
        {{"summary", "--help"}, 0},
        {{"export", "--nope"}, 2},
        {{"export", "--out"}, 2},
        {{"export", "stray"}, 2},
        {{"check", "--db"}, 2},
        {{"scenario"}, 2},
        {{"scenario", "copy", "x"}, 2},
        {{"check", "--db", (s.dir / "missing.db").string()}, 1},
    };
    for (const auto& c : cases) {
        auto run = s.lab(c.args);
        std::string label =
            c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(run.exit, c.exit) << label << "\n" << run.err;
        if (c.exit == 0) {
            EXPECT_NE(run.out.find("Usage: orvex-lab"), std::string::npos) << label;
        }
        if (c.exit != 0) {
            EXPECT_FALSE(run.err.empty()) << label;
        }
    }
}

TEST(LabCommands, VersionIsTheOneTheBuildWasStampedWithAndNamesTheFolder) {
    LabStudy s;
    auto run = s.lab({"--version"});
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(run.out, "orvex-lab " + std::string(programVersion()) +
                           "\nApplication folder: " + s.folder.root.string() + "\n");
    EXPECT_NE(programVersion().find('.'), std::string_view::npos);
}

TEST(LabCommands, ExportReadsBackRowForRowAndTheCodebookCoversEveryField) {
    LabStudy s;
    recordRun(s);
    const fs::path out = s.dir / "export";
    auto run = s.lab({"export", "--out", out.string()});
    ASSERT_EQ(run.exit, 0) << run.err;

    std::set<std::pair<std::string, std::string>> exported, described;
    for (const auto& table : db::recordedTables()) {
        const std::string name(table.table);
        auto records = readCsvFile(out / (name + ".csv"));
        ASSERT_FALSE(records.empty()) << name;
        auto stored = s.storedRows(name);
        ASSERT_EQ(records.size(), stored.size() + 1) << name;
        for (const auto& field : records[0].fields) exported.insert({name, field.text});
        for (std::size_t r = 0; r < stored.size(); ++r) {
            ASSERT_EQ(records[r + 1].fields.size(), stored[r].size()) << name << " row " << r;
            for (std::size_t f = 0; f < stored[r].size(); ++f) {
                EXPECT_EQ(records[r + 1].fields[f].text, stored[r][f].text)
                    << name << " " << r << " " << f;
                EXPECT_EQ(records[r + 1].fields[f].isNull(), stored[r][f].isNull())
                    << name << " " << r << " " << f;
            }
        }
    }
    EXPECT_GE(s.storedRows("dataEvents").size(), 12u);
    EXPECT_EQ(s.storedRows("dataTrial").size(), 4u);
    auto codebook = readCsvFile(out / "codebook.csv");
    ASSERT_FALSE(codebook.empty());
    for (std::size_t i = 1; i < codebook.size(); ++i) {
        described.insert({codebook[i].fields.at(0).text, codebook[i].fields.at(1).text});
        EXPECT_FALSE(codebook[i].fields.at(3).text.empty());
    }
    EXPECT_EQ(exported, described);
    // Nothing but the files and the codebook, and no temporary folder beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()),
              static_cast<long>(db::recordedTables().size() + 1));
    for (const auto& entry : fs::directory_iterator(s.dir))
        EXPECT_EQ(entry.path().filename().string().find(".export.partial"), std::string::npos);
}

TEST(LabCommands, ExportChoosesParticipantsWithoutLetterCaseAndScenarios) {
    LabStudy s;
    recordRun(s);
    auto run = s.lab({"export", "--out", (s.dir / "ann").string(), "--subject", "ANN"});
    ASSERT_EQ(run.exit, 0) << run.err;
    auto trials = readCsvFile(s.dir / "ann" / "dataTrial.csv");
    ASSERT_EQ(trials.size(), 3u);
    for (std::size_t i = 1; i < trials.size(); ++i) EXPECT_EQ(trials[i].fields[0].text, "Ann");
    for (const char* table : {"dataEvents", "dataGetTests", "dataTreatments", "dataGetSymptoms"}) {
        auto rows = readCsvFile(s.dir / "ann" / (std::string(table) + ".csv"));
        EXPECT_GT(rows.size(), 1u) << table;
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].fields[0].text.rfind("Ann", 0), 0u) << table;
    }
    EXPECT_EQ(readCsvFile(s.dir / "ann" / "SubjectInfo.csv").size(), 2u);

    run = s.lab({"export", "--out", (s.dir / "none").string(), "--setting", "Emergency"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(readCsvFile(s.dir / "none" / "dataEvents.csv").size(), 1u);
    EXPECT_EQ(readCsvFile(s.dir / "none" / "dataTrial.csv").size(), 1u);
}

TEST(LabCommands, AnExportThatCannotFinishLeavesNoFolderAndReplacesNothing) {
    LabStudy s;
    const fs::path out = s.dir / "taken";
    fs::create_directory(out);
    std::ofstream(out / "notes.txt") << "mine";
    auto run = s.lab({"export", "--out", out.string()});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find(out.string()), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(out / "notes.txt"));
    EXPECT_FALSE(fs::exists(out / "dataTrial.csv"));

    // A study without its database: no folder is begun.
    fs::remove(s.folder.databaseFile());
    run = s.lab({"export", "--out", (s.dir / "fresh").string()});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("OrvexData.db"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(s.dir / "fresh"));
}

TEST(LabCommands, CheckListsTheProgramsFindingsForEveryScenario) {
    LabStudy s;
    auto run = s.lab({"check"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("2 scenarios checked: 0 errors"), std::string::npos) << run.out;

    s.execute(
        "UPDATE [tblDiseaseSymptom] SET [D2] = 140 WHERE rowid = (SELECT min(rowid) FROM "
        "[tblDiseaseSymptom] WHERE [Setting] = 'Emergency')");
    s.execute("UPDATE [tblPatients] SET [Picture] = '../orvex.conf' WHERE rowid = 1");
    run = s.lab({"check"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find(
                  "error: tblDiseaseSymptom, row 1 of setting \"Emergency\", column D2 holds 140"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tblPatients, row 1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("field Picture"), std::string::npos) << run.err;
}

TEST(LabCommands, SummaryShowsTrialsEndingsAndScoresPerParticipantAndScenario) {
    LabStudy s;
    auto run = s.lab({"summary"});
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(run.out, "No trials are recorded.\n");
    recordRun(s);
    s.execute("UPDATE [dataTrial] SET [Score] = 1750 WHERE [Subject] = 'jo' AND [Trial] = 2");
    run = s.lab({"summary"});
    ASSERT_EQ(run.exit, 0) << run.err;
    std::istringstream lines(run.out);
    std::string header, jo, ann;
    std::getline(lines, header);
    std::getline(lines, jo);
    std::getline(lines, ann);
    EXPECT_EQ(header.rfind("Participant  Scenario  Trials  Score", 0), 0u) << run.out;
    // The score column runs from the first trial's recorded score to the last one's.
    const auto first = s.rows(
        "SELECT [Score] FROM [dataTrial] WHERE [Subject] = 'jo' AND "
        "[Trial] = 1");
    ASSERT_EQ(first.size(), 1u);
    const std::string firstScore = std::to_string(first[0].at("Score").integer());
    EXPECT_EQ(
        jo.rfind("jo           Clinic         2  " + firstScore + " -> 1750  Time End 1, Dead 1",
                 0),
        0u)
        << run.out;
    EXPECT_EQ(ann.rfind("Ann          Clinic         2", 0), 0u) << run.out;
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

// delete lists before it removes, removes every row of one participant only with --yes, and
// names the registered participants when the name is none of them; pilot marks one.
TEST(LabCommands, DeleteListsThenRemovesOneParticipantAndPilotMarksOne) {
    testing::LabStudy s;
    recordRun(s);
    const auto eventsOf = [&](const char* name) {
        return s
            .rows("SELECT * FROM [dataEvents] WHERE casefold([Subject]) = casefold(?)",
                  {db::Value(name)})
            .size();
    };
    const std::size_t joEvents = eventsOf("jo"), annEvents = eventsOf("Ann");
    ASSERT_GT(joEvents, 0u);

    auto unknown = s.lab({"delete", "--subject", "nobody", "--yes"});
    EXPECT_EQ(unknown.exit, 1);
    EXPECT_NE(unknown.err.find("Registered: jo, Ann."), std::string::npos) << unknown.err;

    auto listed = s.lab({"delete", "--subject", "JO"});
    ASSERT_EQ(listed.exit, 0) << listed.err;
    EXPECT_NE(listed.out.find("which --yes removes"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("dataEvents: " + std::to_string(joEvents) + " rows"),
              std::string::npos)
        << listed.out;
    EXPECT_EQ(eventsOf("jo"), joEvents);

    auto pilot = s.lab({"pilot", "--subject", "ANN"});
    ASSERT_EQ(pilot.exit, 0) << pilot.err;
    EXPECT_EQ(pilot.out.rfind("Ann is marked as a pilot", 0), 0u) << pilot.out;

    auto removed = s.lab({"delete", "--subject", "JO", "--yes"});
    ASSERT_EQ(removed.exit, 0) << removed.err;
    EXPECT_EQ(removed.out.rfind("Removed ", 0), 0u) << removed.out;
    EXPECT_NE(removed.out.find("SubjectInfo: 1 rows"), std::string::npos) << removed.out;
    EXPECT_EQ(eventsOf("jo"), 0u);
    EXPECT_EQ(eventsOf("Ann"), annEvents);
    EXPECT_TRUE(s.rows("SELECT * FROM [dataTrial] WHERE [Subject] = 'jo'").empty());
    EXPECT_EQ(s.rows("SELECT * FROM [SubjectPilots]").size(), 1u);
}

}  // namespace
}  // namespace orvex
