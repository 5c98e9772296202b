// The tool's commands on a study folder: usage and exit codes, the export read back against the
// database, the codebook, the scenario files and their import, the check and the summary.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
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
    // The default is changed before the first App is built, so both participants' episodes are
    // recorded under it.
    s.execute("UPDATE [tblAppDefault] SET [ShowOptions] = '0'");
    for (const char* name : {"jo", "Ann"}) {
        // Each participant gets a new App on the same database, random source and folder. The new
        // one is built before the assignment destroys the one it replaces, so a form reference
        // kept from an earlier pass would dangle; main is therefore fetched again in each pass.
        s.app = std::make_unique<App>(s.host, *s.database, s.random, s.folder);
        s.scriptLogin(name, "Clinic");
        s.app->startup.load();
        frmOrvex& main = s.app->main();
        for (int episode = 0; episode < 2; ++episode) {
            // The first pass works on the patient that startup.load() left open, so a next patient
            // is asked for from the second pass on.
            if (episode) main.cmdNextPatient.click();
            // The comma and the double quotes are what CSV has to quote, so a later export of this
            // note tests the escaping as well as the plain text.
            main.txtReasoning.setText("fever, \"high\"");
            main.cmdNoteSymptom.click();
            main.optTest[1].click();
            main.cmdIssue.click();
            // The clock timer is fired by hand, 40 ticks between ordering the test and
            // prescribing, so simulated time passes without the test waiting for it.
            for (int i = 0; i < 40; ++i) main.tmrClock.fire();
            main.lstTreatments.click(2);
            main.cmdPrescribe.click();
            // The outcome is set before endPatient() closes the episode. Episode 0 ends as "Time
            // End" and episode 1 as "Dead", which gives each participant the "Time End 1, Dead 1"
            // that the summary tests expect. Two participants with two episodes each make 4
            // trials, a count several tests below rely on.
            s.app->model.patient.setOutcome(episode ? "Dead" : "Time End");
            s.app->cycle.endPatient();
        }
    }
}

// Three exit codes are told apart: 0 for help, 2 for a command line that cannot be understood, and
// 1 for a well-formed command that fails when run, such as a check of a database that does not
// exist.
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
        // The label takes up to two words of the command. The empty command line is handled apart
        // because args[0] would be out of range there.
        std::string label =
            c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(run.exit, c.exit) << label << "\n" << run.err;
        // Help that was asked for belongs on standard output, while a failure must leave some
        // message on the error stream, whichever of the two failing codes it has.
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
    // The comparison above takes both sides from programVersion(), so it would also pass for an
    // empty text. Asking for a dot makes sure there is something like a version in it.
    EXPECT_NE(programVersion().find('.'), std::string_view::npos);
}

// The files are compared with the database cell by cell, and the field names in their headers with
// those in the codebook, so neither a lost value nor an undocumented column goes unnoticed.
TEST(LabCommands, ExportReadsBackRowForRowAndTheCodebookCoversEveryField) {
    LabStudy s;
    recordRun(s);
    const fs::path out = s.dir / "export";
    auto run = s.lab({"export", "--out", out.string()});
    ASSERT_EQ(run.exit, 0) << run.err;

    // Both sets hold (table, field) pairs: exported is filled from the header record of each CSV
    // file, described from the rows of codebook.csv.
    std::set<std::pair<std::string, std::string>> exported, described;
    for (const auto& table : db::recordedTables()) {
        const std::string name(table.table);
        auto records = readCsvFile(out / (name + ".csv"));
        ASSERT_FALSE(records.empty()) << name;
        auto stored = s.storedRows(name);
        // The extra record is the header, so stored row r is record r + 1. This has to be an
        // ASSERT, because the loop below indexes the records by the number of stored rows.
        ASSERT_EQ(records.size(), stored.size() + 1) << name;
        for (const auto& field : records[0].fields) exported.insert({name, field.text});
        for (std::size_t r = 0; r < stored.size(); ++r) {
            ASSERT_EQ(records[r + 1].fields.size(), stored[r].size()) << name << " row " << r;
            for (std::size_t f = 0; f < stored[r].size(); ++f) {
                EXPECT_EQ(records[r + 1].fields[f].text, stored[r][f].text)
                    << name << " " << r << " " << f;
                // Comparing the texts does not show whether a cell was NULL or an empty text, so
                // the null flag is compared separately.
                EXPECT_EQ(records[r + 1].fields[f].isNull(), stored[r][f].isNull())
                    << name << " " << r << " " << f;
            }
        }
    }
    // Four episodes with a note, a test and a prescription each give at least 4 * 3 = 12 events.
    // Without a floor like this the row comparison above could pass on empty tables.
    EXPECT_GE(s.storedRows("dataEvents").size(), 12u);
    EXPECT_EQ(s.storedRows("dataTrial").size(), 4u);
    auto codebook = readCsvFile(out / "codebook.csv");
    ASSERT_FALSE(codebook.empty());
    // Record 0 is the header. In the others column 0 is the table and column 1 the field; column 3
    // must be filled in for every field.
    for (std::size_t i = 1; i < codebook.size(); ++i) {
        described.insert({codebook[i].fields.at(0).text, codebook[i].fields.at(1).text});
        EXPECT_FALSE(codebook[i].fields.at(3).text.empty());
    }
    // Equality fails in both directions: for an exported field the codebook leaves out, and for a
    // codebook entry that no file has as a column.
    EXPECT_EQ(exported, described);
    // Nothing but the files, the codebook and the package, and no temporary folder beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()),
              static_cast<long>(db::recordedTables().size() + 2));
    EXPECT_TRUE(fs::exists(out / "datapackage.json"));
    for (const auto& entry : fs::directory_iterator(s.dir))
        EXPECT_EQ(entry.path().filename().string().find(".export.partial"), std::string::npos);
}

// The records hold personal data: only the owner may read an export, and a lab's group where
// the application folder is shared with it; never every account.
TEST(LabCommands, AnExportIsTheOwnersOrTheSharedFoldersGroupsOnly) {
    LabStudy s;
    // One mode of the application folder, with the exact modes that the export folder and each
    // file in it must then have.
    struct Case {
        fs::perms appFolder;
        unsigned folder, file;
    };
    // Group read alone does not make a folder shared: 0755 still gives a private export, 0700 with
    // files of 0600. Group write (0770) does, and so does the set-group-ID bit without group write
    // (02750); both give the group read access, and no case gives other accounts any.
    for (const Case& c : {Case{fs::perms(0755), 0700, 0600}, Case{fs::perms(0770), 0750, 0640},
                          Case{fs::perms(02750), 0750, 0640}}) {
        SCOPED_TRACE(std::to_string(static_cast<unsigned>(c.appFolder)));
        fs::permissions(s.folder.root, c.appFolder);
        // The mode is written in decimal, so 0755 makes export-493, 0770 export-504 and 02750
        // export-1512. Each case needs a name of its own because an export does not go into a
        // folder that exists.
        const fs::path out =
            s.dir / ("export-" + std::to_string(static_cast<unsigned>(c.appFolder)));
        ASSERT_EQ(s.lab({"export", "--out", out.string()}).exit, 0);
        EXPECT_EQ(static_cast<unsigned>(fs::status(out).permissions()), c.folder);
        int files = 0;
        for (const auto& entry : fs::directory_iterator(out)) {
            ++files;
            EXPECT_EQ(static_cast<unsigned>(entry.status().permissions()), c.file) << entry.path();
        }
        // The loop above checks nothing if the folder is empty, so the number of files seen is
        // checked too.
        EXPECT_GT(files, 10);
    }
    fs::permissions(s.folder.root, fs::perms(0755));
}

// Even summary, which just prints figures, stops with exit code 1 while other accounts may read
// orvex.conf, and its message holds the chmod command that cures it. Taking away that one
// permission is enough, with group read left in place.
TEST(LabCommands, AConfigWhosePasswordEveryAccountMayReadIsRefused) {
    LabStudy s;
    fs::permissions(s.folder.configFile(), fs::perms(0644));
    auto run = s.lab({"summary"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("chmod o-r " + s.folder.configFile().string()), std::string::npos)
        << run.err;
    fs::permissions(s.folder.configFile(), fs::perms(0640));  // a lab's group may read it
    EXPECT_EQ(s.lab({"summary"}).exit, 0);
}

TEST(LabCommands, ExportChoosesParticipantsWithoutLetterCaseAndScenarios) {
    LabStudy s;
    recordRun(s);
    auto run = s.lab({"export", "--out", (s.dir / "ann").string(), "--subject", "ANN"});
    ASSERT_EQ(run.exit, 0) << run.err;
    auto trials = readCsvFile(s.dir / "ann" / "dataTrial.csv");
    // The header and Ann's two trials. The option was given as ANN, but the rows carry the stored
    // spelling, Ann.
    ASSERT_EQ(trials.size(), 3u);
    for (std::size_t i = 1; i < trials.size(); ++i) EXPECT_EQ(trials[i].fields[0].text, "Ann");
    // The first column of these tables begins with the participant's name, as in Ann01_, so a
    // prefix test shows whose row it is. Each file must also hold more than its header, or the
    // inner loop would prove nothing.
    for (const char* table : {"dataEvents", "dataGetTests", "dataTreatments", "dataGetSymptoms"}) {
        auto rows = readCsvFile(s.dir / "ann" / (std::string(table) + ".csv"));
        EXPECT_GT(rows.size(), 1u) << table;
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].fields[0].text.rfind("Ann", 0), 0u) << table;
    }
    // The header and Ann's own registration: the choice of participant applies to SubjectInfo as
    // well as to the trial tables.
    EXPECT_EQ(readCsvFile(s.dir / "ann" / "SubjectInfo.csv").size(), 2u);

    // A scenario compares as the study compares names; the stored spelling is what is matched.
    run = s.lab({"export", "--out", (s.dir / "clinic").string(), "--setting", "cLINIC"});
    ASSERT_EQ(run.exit, 0) << run.err;
    // All four recorded trials were played in Clinic, so with the header there are five records
    // although the option was typed as cLINIC.
    EXPECT_EQ(readCsvFile(s.dir / "clinic" / "dataTrial.csv").size(), 5u);

    // A scenario of the study that no one played: a finding, and no folder that would pass for
    // an empty study.
    run = s.lab({"export", "--out", (s.dir / "none").string(), "--setting", "Emergency"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("No rows match --setting Emergency"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(s.dir / "none"));
    // jo has trials and Emergency is a scenario of the study, yet no row satisfies both. The
    // message repeats the choices as they were typed, JO and not jo, and --tidy makes no
    // difference to the refusal.
    run = s.lab({"export", "--out", (s.dir / "none").string(), "--subject", "JO", "--setting",
                 "Emergency", "--tidy"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("No rows match --subject JO --setting Emergency"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(s.dir / "none"));
    for (const auto& entry : fs::directory_iterator(s.dir))
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos)
            << entry.path();
}

// Notes a participant typed as formulas: exact by default, for analysis tools; with
// --for-spreadsheet a text cell a spreadsheet would run gets an apostrophe, and numbers never do.
TEST(LabCommands, FormulaLikeTextsAreExactByDefaultAndMarkedForASpreadsheet) {
    LabStudy s;
    // Each pair is the text as stored and the cell expected with --for-spreadsheet. The first six
    // begin with =, +, -, @, a tab or a carriage return and gain an apostrophe; the last four must
    // come out unchanged in both modes.
    const std::vector<std::pair<std::string, std::string>> notes{
        {"=HYPERLINK(\"http://example.org\",\"open\")",
         "'=HYPERLINK(\"http://example.org\",\"open\")"},
        {"+1+2", "'+1+2"},
        {"-2", "'-2"},
        {"@SUM(1)", "'@SUM(1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "'\rcmd"},
        {"fever = 39", "fever = 39"},  // only the first character counts
        {" =1", " =1"},
        {"'quoted", "'quoted"},
        {"", ""},
    };
    // The participant's name begins with a minus sign, so names and event ids are formula-like
    // texts too. Score and EndHealth are negative numbers in number columns, which must stay free
    // of the apostrophe even though they begin with the same character.
    s.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score], [EndHealth]) VALUES "
        "('-jo', 'Clinic', 1, -250, -0.5)");
    for (std::size_t i = 0; i < notes.size(); ++i)
        s.execute(
            "INSERT INTO [dataGetSymptoms] ([EventID], [ListItem], [FromIntro], [Deleted], "
            "[Subject], [Trial]) VALUES (?, ?, '0', '0', '-jo', 1)",
            {"-jo01_" + std::to_string(i + 1), notes[i].first});
    s.execute(
        "INSERT INTO [SubjectInfo] ([Subject], [Age], [History]) VALUES ('-jo', '-5', '=1+1')");

    // The same stored study is exported in both modes, each into its own folder, so any difference
    // between the two comes from the option and not from the data.
    for (bool spreadsheet : {false, true}) {
        SCOPED_TRACE(spreadsheet ? "for a spreadsheet" : "exact");
        const fs::path out = s.dir / (spreadsheet ? "sheet" : "exact");
        std::vector<std::string> args{"export", "--out", out.string()};
        if (spreadsheet) args.push_back("--for-spreadsheet");
        auto run = s.lab(args);
        ASSERT_EQ(run.exit, 0) << run.err;
        // For texts known to begin with a character that is marked, such as -jo: the cell gets the
        // apostrophe in the spreadsheet pass and is left alone in the exact one.
        auto mark = [&](const std::string& text) { return spreadsheet ? "'" + text : text; };

        auto symptoms = readCsvFile(out / "dataGetSymptoms.csv");
        ASSERT_EQ(symptoms.size(), notes.size() + 1);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const auto& cells = symptoms[i + 1].fields;
            EXPECT_EQ(cells.at(0).text, mark("-jo01_" + std::to_string(i + 1)));
            // Notes carry their own expected form because not all of them are marked, so mark()
            // would be wrong here: "fever = 39" is the same in both modes.
            EXPECT_EQ(cells.at(1).text, spreadsheet ? notes[i].second : notes[i].first);
            EXPECT_FALSE(cells.at(1).isNull());  // an empty text stays an empty text
            EXPECT_EQ(cells.at(2).text, "0");
        }
        auto trial = readCsvFile(out / "dataTrial.csv");
        ASSERT_EQ(trial.size(), 2u);
        // The trial's cells are looked up by the field name in the header, so this part does not
        // depend on the order of the columns.
        std::map<std::string, std::string> cell;
        for (std::size_t f = 0; f < trial[0].fields.size(); ++f)
            cell[trial[0].fields[f].text] = trial[1].fields.at(f).text;
        EXPECT_EQ(cell["Subject"], mark("-jo"));
        EXPECT_EQ(cell["Score"], "-250");
        EXPECT_EQ(cell["EndHealth"], "-0.5");
        EXPECT_EQ(cell["Trial"], "1");
        auto info = readCsvFile(out / "SubjectInfo.csv");
        ASSERT_EQ(info.size(), 2u);
        // Here the cells are taken by position: column 3 of SubjectInfo is Age and column 6 is
        // History.
        EXPECT_EQ(info[1].fields.at(3).text, mark("-5"));  // Age is text as typed
        EXPECT_EQ(info[1].fields.at(6).text, mark("=1+1"));
    }
    // The codebook says which fields get the apostrophe.
    auto codebook = readCsvFile(s.dir / "sheet" / "codebook.csv");
    // Keyed as table.field, with column 5 of the codebook, which tells how the field was written
    // in this export.
    std::map<std::string, std::string> marked;
    for (std::size_t i = 1; i < codebook.size(); ++i)
        marked[codebook[i].fields.at(0).text + "." + codebook[i].fields.at(1).text] =
            codebook[i].fields.at(5).text;
    EXPECT_EQ(marked["dataTrial.Score"], "as stored");
    EXPECT_NE(marked["dataGetSymptoms.ListItem"].find("apostrophe"), std::string::npos);
}

// Two failures at different points: a target folder that is already there, whose contents must
// survive, and a study that cannot be read, which must not leave a new folder behind.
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
    if (s.server) {
        // On a server the database itself remains and loses its schema table; a file study loses
        // its file. The two are reported differently, hence the two messages looked for below.
        s.execute("DROP TABLE [orvexSchema]");
    } else {
        fs::remove(s.folder.databaseFile());
    }
    run = s.lab({"export", "--out", (s.dir / "fresh").string()});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find(s.server ? "holds no study" : "OrvexData.db"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(s.dir / "fresh"));
}

// The unchanged study passes first, so the errors after the two updates come from those updates.
// They are in different tables and a single run must list both, which shows that check goes on
// after its first finding.
TEST(LabCommands, CheckListsTheProgramsFindingsForEveryScenario) {
    LabStudy s;
    auto run = s.lab({"check"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("2 scenarios checked: 0 errors"), std::string::npos) << run.out;

    // The row is chosen by the smallest rowid within Emergency because the message counts rows
    // within a setting: it must call this one row 1 whatever its rowid is.
    s.execute(
        "UPDATE [tblDiseaseSymptom] SET [D2] = 140 WHERE rowid = (SELECT min(rowid) FROM "
        "[tblDiseaseSymptom] WHERE [Setting] = 'Emergency')");
    // The path climbs out of the folder with "..", and a picture named that way must be reported.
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

// An orvex.conf whose password is not the database's: every command says which file does not
// open with which orvex.conf, and what to do.
TEST(LabCommands, AWrongPasswordNamesTheDatabaseAndItsOrvexConf) {
    // This test depends on the study being an encrypted file whose password is read from
    // orvex.conf.
    ORVEX_FILE_ONLY();
    LabStudy s;
    // Just orvex.conf is rewritten. The database keeps the password it was created with, so the
    // two no longer match.
    testing::writePrivateFile(s.folder.configFile(), "[database]\npassword = Wrong12345\n");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"check"}, std::vector<std::string>{"summary"},
          std::vector<std::string>{"export", "--out", (s.dir / "out").string()}}) {
        SCOPED_TRACE(command[0]);
        auto run = s.lab(command);
        EXPECT_EQ(run.exit, 1);
        // The first letter is left out so that the text matches both "Error 26" and "error 26".
        // SQLite uses code 26 for a file that is not a database, which is also how a wrong
        // SQLCipher key shows itself.
        EXPECT_NE(run.err.find("rror 26: "), std::string::npos) << run.err;
        EXPECT_NE(
            run.err.find(s.folder.databaseFile().string() + " does not open with the password of " +
                         s.folder.configFile().string()),
            std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("section [database] of " + s.folder.configFile().string()),
                  std::string::npos)
            << run.err;
    }
    EXPECT_FALSE(fs::exists(s.dir / "out"));
}

// The file's own check comes first: a damaged page (in events no scenario check reads), a file
// cut short and a password that does not open it are each an error naming the file.
TEST(LabCommands, CheckReportsADamagedOrUnreadableFileAsAnErrorNamingIt) {
    ORVEX_FILE_ONLY();
    // spoil damages a newly created study in place, and error is the text that the command's error
    // output must begin with.
    struct Case {
        const char* name;
        std::function<void(LabStudy&)> spoil;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"damaged page",
         [](LabStudy& s) {
             // The page count is taken before and after the insert, so the pages between the two
             // numbers are those the new events added.
             const long long first = s.rows("PRAGMA page_count")[0]["page_count"].integer();
             // The recursion counts from 1 to 1000, and each row carries 100 characters of filler.
             // That is about 100 KB, enough to add many pages of 1024 bytes.
             s.execute(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                 "INSERT INTO [dataEvents] ([EventID], [Input]) "
                 "SELECT 'jo01_' || i, substr(hex(zeroblob(60)), 1, 100) FROM n");
             const long long last = s.rows("PRAGMA page_count")[0]["page_count"].integer();
             // Opening for both input and output keeps the contents of the file; output alone
             // would truncate it.
             std::fstream out(s.folder.databaseFile(),
                              std::ios::in | std::ios::out | std::ios::binary);
             // Page n starts at byte (n - 1) * 1024. With counts of 100 and 300 the page in the
             // middle is 200, and writing starts at 199 * 1024 + 300 = 204076. The 512 bytes cover
             // offsets 300 to 811 of that page, so no neighbouring page is touched. The sum relies
             // on pages of 1024 bytes.
             out.seekp(static_cast<std::streamoff>(((first + last) / 2 - 1) * 1024 + 300));
             out << std::string(512, '\x5a');
         },
         "error: Error 11: "},
        {"truncated",
         [](LabStudy& s) {
             fs::resize_file(s.folder.databaseFile(), fs::file_size(s.folder.databaseFile()) / 2);
         },
         "error: Error 11: "},
        {"wrong password",
         [](LabStudy& s) {
             testing::writePrivateFile(s.folder.configFile(),
                                       "[database]\npassword = Wrong-pass1\n");
         },
         "error: Error 26: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs its own study, because the damage done by the one before it is
        // permanent.
        LabStudy s;
        c.spoil(s);
        auto run = s.lab({"check"});
        EXPECT_EQ(run.exit, 1);
        // The error must come first, not merely somewhere in the output: rfind with position 0
        // finds the text at the very beginning or not at all.
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(s.folder.databaseFile().string()), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("did not pass its check"), std::string::npos) << run.out;
    }
}

TEST(LabCommands, SummaryShowsTrialsEndingsAndScoresPerParticipantAndScenario) {
    LabStudy s;
    auto run = s.lab({"summary"});
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(run.out, "No trials are recorded.\n");
    recordRun(s);
    // The second score is set to a known value, while the first stays as the run recorded it and
    // is read from the database below. The test thus does not depend on how an episode is scored.
    s.execute("UPDATE [dataTrial] SET [Score] = 1750 WHERE [Subject] = 'jo' AND [Trial] = 2");
    run = s.lab({"summary"});
    ASSERT_EQ(run.exit, 0) << run.err;
    // The lines are taken in order: the header, then jo, then Ann. That is the order in which
    // recordRun played them, not the alphabetical one.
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
    // Ann's scores were not set by the test, so her line is checked just as far as the number of
    // trials.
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
    // Both sides are case-folded, so the count takes in rows stored under any spelling of the name
    // and would show some left behind by a delete that matched one spelling.
    const auto eventsOf = [&](const char* name) {
        return s
            .rows("SELECT * FROM [dataEvents] WHERE casefold([Subject]) = casefold(?)",
                  {db::Value(name)})
            .size();
    };
    const std::size_t joEvents = eventsOf("jo"), annEvents = eventsOf("Ann");
    ASSERT_GT(joEvents, 0u);

    // Even with --yes an unknown name ends in an error, and the names in the message are in the
    // order of registration, jo before Ann.
    auto unknown = s.lab({"delete", "--subject", "nobody", "--yes"});
    EXPECT_EQ(unknown.exit, 1);
    EXPECT_NE(unknown.err.find("No participant named \"nobody\". Participants in this study: "
                               "jo, Ann."),
              std::string::npos)
        << unknown.err;

    // Without --yes the command is a rehearsal that succeeds: it prints the rows it would remove,
    // table by table, and the count afterwards must be what it was.
    auto listed = s.lab({"delete", "--subject", "JO"});
    ASSERT_EQ(listed.exit, 0) << listed.err;
    EXPECT_NE(listed.out.find("which --yes removes"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("dataEvents: " + std::to_string(joEvents) + " rows"),
              std::string::npos)
        << listed.out;
    EXPECT_EQ(eventsOf("jo"), joEvents);

    // Ann is marked before jo is deleted, so the last check of this test also shows that the
    // deletion leaves another participant's mark alone.
    auto pilot = s.lab({"pilot", "--subject", "ANN"});
    ASSERT_EQ(pilot.exit, 0) << pilot.err;
    EXPECT_EQ(pilot.out.rfind("Ann is marked as a pilot", 0), 0u) << pilot.out;

    auto removed = s.lab({"delete", "--subject", "JO", "--yes"});
    ASSERT_EQ(removed.exit, 0) << removed.err;
    EXPECT_EQ(removed.out.rfind("Removed ", 0), 0u) << removed.out;
    // The registration goes together with the recorded rows, so jo is no longer a participant of
    // the study.
    EXPECT_NE(removed.out.find("SubjectInfo: 1 rows"), std::string::npos) << removed.out;
    EXPECT_EQ(eventsOf("jo"), 0u);
    EXPECT_EQ(eventsOf("Ann"), annEvents);
    EXPECT_TRUE(s.rows("SELECT * FROM [dataTrial] WHERE [Subject] = 'jo'").empty());
    EXPECT_EQ(s.rows("SELECT * FROM [SubjectPilots]").size(), 1u);
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

// A participant or scenario the study does not hold is an error on every command that takes
// one, naming those it holds, and nothing is written; a name in other letter case is the name.
TEST(LabCommands, AnUnknownSubjectOrSettingIsAnErrorListingTheNamesThatExist) {
    LabStudy s;
    recordRun(s);
    const std::string settings =
        "No setting named \"Ward\". Settings in this study: Clinic, Emergency.";
    const std::string subjects =
        "No participant named \"nobody\". Participants in this study: jo, Ann.";
    const fs::path out = s.dir / "out";
    const std::string pdf = (s.dir / "report.pdf").string();
    // A command line and the message it must fail with. Some lines put a valid name before the
    // unknown one, as in --subject jo --subject nobody, to show that every name given is looked up
    // and that one valid name does not let the command run.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"export", "--out", out.string(), "--setting", "Ward"}, settings},
        {{"export", "--out", out.string(), "--subject", "jo", "--subject", "nobody"}, subjects},
        {{"summary", "--setting", "Clinic", "--setting", "Ward"}, settings},
        {{"summary", "--subject", "nobody"}, subjects},
        {{"summary", "--csv", "--subject", "nobody"}, subjects},
        {{"report", "--out", pdf, "--setting", "Ward"}, settings},
        {{"report", "--out", pdf, "--subject", "nobody"}, subjects},
        {{"replay", "--setting", "Ward"}, settings},
        {{"replay", "--subject", "nobody"}, subjects},
        {{"delete", "--subject", "jo", "--setting", "Ward", "--yes"}, settings},
        {{"delete", "--subject", "nobody"}, subjects},
        {{"pilot", "--subject", "nobody"},
         "No participant named \"nobody\". Registered participants in this study: jo, Ann."},
        {{"simulate", "--setting", "Ward", "--participants", "1", "--episodes", "1"}, settings},
    };
    // directory_iterator throws on a folder that does not exist, so data is created here if it is
    // not there yet. For a folder that exists this does nothing.
    fs::create_directories(s.folder.root / "data");
    // A snapshot of the file names in the data folder, taken before and after the cases: a command
    // that fails, simulate among them, must not leave a new file there.
    const auto dataFolder = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(s.folder.root / "data"))
            names.insert(entry.path().filename().string());
        return names;
    };
    const auto data = dataFolder();
    const auto trials = s.rows("SELECT * FROM [dataTrial]").size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        auto run = s.lab(c.args);
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The name is refused before anything is printed, so a program reading standard output
        // never receives part of a result.
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(pdf));
    }
    EXPECT_EQ(dataFolder(), data);
    EXPECT_EQ(s.rows("SELECT * FROM [dataTrial]").size(), trials);
    EXPECT_TRUE(s.rows("SELECT * FROM [SubjectPilots]").empty());

    // Letter case aside, the names are the study's.
    auto run = s.lab({"summary", "--subject", "ANN", "--setting", "clinic"});
    ASSERT_EQ(run.exit, 0) << run.err;
    // The line break before the name ties it to the start of a line, so the name is found as a row
    // of the table and not inside some other text.
    EXPECT_NE(run.out.find("\nAnn "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\njo "), std::string::npos) << run.out;
    // There is no --yes here, so this lists Ann's two trials and leaves them in place. The counts
    // of 3 and 2 further down depend on that.
    run = s.lab({"delete", "--subject", "ann", "--setting", "CLINIC"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("dataTrial: 2 rows"), std::string::npos) << run.out;

    // A scenario stored in two spellings is removed by one of them only, named exactly.
    s.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score]) VALUES ('Ann', "
        "'CLINIC', 9, 1000)");
    // "clinic" matches both stored spellings when letter case is ignored and neither of them
    // exactly, so the command cannot choose and must remove nothing: Ann still has her two trials
    // and the inserted one.
    run = s.lab({"delete", "--subject", "ann", "--setting", "clinic", "--yes"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("The study holds the scenario clinic as Clinic, CLINIC: give --setting "
                           "as one of them exactly."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(s.rows("SELECT * FROM [dataTrial] WHERE [Subject] = 'Ann'").size(), 3u);
    // An exact spelling settles the choice. The one CLINIC trial goes and the two Clinic trials
    // stay.
    run = s.lab({"delete", "--subject", "ann", "--setting", "CLINIC", "--yes"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(s.rows("SELECT * FROM [dataTrial] WHERE [Subject] = 'Ann'").size(), 2u);

    // Trials recorded under a name that was never registered are that participant's; only a
    // pilot mark needs the registration.
    s.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score]) VALUES ('Zed', "
        "'Clinic', 1, 1000)");
    run = s.lab({"summary", "--subject", "zed"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find("\nZed "), std::string::npos) << run.out;
    // The list of participants now includes Zed, who has a trial but no registration. The pilot
    // command below lists registered names alone and so leaves Zed out.
    run = s.lab({"summary", "--subject", "nobody"});
    EXPECT_NE(run.err.find("Participants in this study: jo, Ann, Zed."), std::string::npos)
        << run.err;
    run = s.lab({"pilot", "--subject", "zed"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("Registered participants in this study: jo, Ann."), std::string::npos)
        << run.err;
}

// summary --csv: the figures summary prints, one row per participant and scenario under a
// header, as a program reads them.
TEST(LabCommands, SummaryAsCsvHoldsTheFiguresOfTheTable) {
    LabStudy s;
    // With no trials the CSV form still prints its header and succeeds, unlike the table, which
    // prints a sentence instead. A program reading it finds the same columns either way.
    auto run = s.lab({"summary", "--csv"});
    ASSERT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, "Participant,Scenario,Trials,FirstScore,LastScore,Endings\r\n");
    recordRun(s);
    s.execute("UPDATE [dataTrial] SET [Score] = 1750 WHERE [Subject] = 'jo' AND [Trial] = 2");
    // The new name holds a comma and double quotes, so the first field comes back whole only if it
    // was quoted and its inner quotes doubled.
    s.execute("UPDATE [dataTrial] SET [Subject] = 'Jo, \"the first\"' WHERE [Subject] = 'jo'");
    run = s.lab({"summary", "--csv"});
    ASSERT_EQ(run.exit, 0) << run.err;
    std::istringstream in(run.out);
    db::CsvError error;
    // The output is parsed by the CSV reader and not compared as text, so the test does not fix
    // which fields are quoted.
    const auto records = db::readCsv(in, error);
    ASSERT_TRUE(records) << error.text;
    ASSERT_EQ(records->size(), 3u) << run.out;
    const auto first = s.rows(
        "SELECT [Score] FROM [dataTrial] WHERE [Subject] = 'Jo, \"the first\"' AND [Trial] = 1");
    ASSERT_EQ(first.size(), 1u);
    std::vector<std::string> jo;
    for (const auto& f : (*records)[1].fields) jo.push_back(f.text);
    // The endings form one field although they contain a comma, and the scores are two separate
    // columns here, where the table prints them joined by an arrow.
    EXPECT_EQ(jo, (std::vector<std::string>{"Jo, \"the first\"", "Clinic", "2",
                                            std::to_string(first[0].at("Score").integer()), "1750",
                                            "Time End 1, Dead 1"}));
    EXPECT_EQ((*records)[2].fields.at(0).text, "Ann");
    EXPECT_EQ((*records)[2].fields.at(2).text, "2");
}

// summary runs the file's own check first: a damaged file's figures are no figures.
TEST(LabCommands, SummaryOfADamagedFileReportsTheErrorAndPrintsNoFigures) {
    ORVEX_FILE_ONLY();
    LabStudy s;
    recordRun(s);
    // A summary that succeeds before the file is cut shows that the failures below come from the
    // damage and not from the recorded run.
    ASSERT_EQ(s.lab({"summary"}).exit, 0);
    fs::resize_file(s.folder.databaseFile(), fs::file_size(s.folder.databaseFile()) / 2);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"summary"}, std::vector<std::string>{"summary", "--csv"}}) {
        auto run = s.lab(args);
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(run.err.rfind("error: Error 11: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(s.folder.databaseFile().string()), std::string::npos) << run.err;
        // Both the table and the CSV header begin with this word, so its absence shows that
        // neither form printed even a heading.
        EXPECT_EQ(run.out.find("Participant"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("did not pass its check"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace orvex
