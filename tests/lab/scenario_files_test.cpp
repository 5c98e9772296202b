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

// Takes one snapshot of the whole scenario: the tables in the order of db::scenarioTables(), the
// rows of each by rowid. The added column [table] holds the table's name, so equal rows of two
// tables stay distinct. Two snapshots are equal only if content and row order both match, which is
// what the tests compare before and after an import.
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
    // Binary mode keeps each "\r\n" as it stands. The search below and the byte for byte rewrite
    // both depend on that.
    std::ifstream in(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) start = all.find("\r\n", start) + 2;
    const std::size_t end = all.find("\r\n", start);
    // Only the text between the line ends is replaced. The "\r\n" stays, so an empty text leaves a
    // blank line and the lines after it keep their numbers.
    all.replace(start, end - start, text);
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // caller can run the import straight after the call.
    std::ofstream(file, std::ios::binary) << all;
}

TEST(ScenarioFiles, ExportThenImportGivesBackTheSameContentAndKeepsTheRecords) {
    LabStudy s;
    // A recorded row outside the scenario tables. The snapshot does not cover it, so the last line
    // of the test counts it separately.
    s.execute("INSERT INTO [dataEvents] ([EventID], [Subject]) VALUES ('jo01_001', 'jo')");
    // Texts a spreadsheet must keep: commas, quotes, a line break; a Null and an empty text.
    s.execute("UPDATE [tblPatients] SET [Name] = ? WHERE rowid = 1",
              {db::Value(std::string("Lee, \"Sam\"\r\nJr"))});
    s.execute("UPDATE [tblAppDefault] SET [TestLengthSetting] = '' WHERE [Setting] = 'Clinic'");
    // Taken after the awkward texts are stored and before the export, so the final comparison
    // covers them as well.
    const auto before = scenarioRows(s);
    const fs::path dir = s.dir / "scenario";
    auto run = s.lab({"scenario", "export", dir.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    for (const auto& table : db::scenarioTables())
        EXPECT_TRUE(fs::exists(dir / (std::string(table.table) + ".csv"))) << table.table;

    // The database must differ from the files before the import, or an import that did nothing
    // would pass. One table is emptied and another altered, so rows have to be put back as well as
    // overwritten.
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
    // Makes the database differ from the exported files. If the faulty import wrote even the sound
    // tables, this row would come back and the snapshot taken next would no longer match.
    s.execute("DELETE FROM [tblVocabulary] WHERE rowid = 1");
    const auto before = scenarioRows(s);

    // A rate of 130, a length that is no number, a patient whose description file is missing.
    auto base = testing::readCsvFile(dir / "tblBaseRates.csv");
    ASSERT_GE(base.size(), 2u);
    std::string row;
    // Rebuilds the row with one cell exchanged. Index 2 is what the message calls column 3. The
    // cells are joined without quotes, so this works only while none of them holds a comma, a
    // quote or a line break.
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
    // All the findings are looked for in the output of one run. An import that stopped at its
    // first fault would fail here, whichever file it read first.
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
    // Read once, from the sound export. Later edits build their lines from these records, so a
    // value set by one call does not linger into the next.
    auto options = testing::readCsvFile(dir / "tblAppDefault.csv");
    ASSERT_GE(options.size(), 3u);
    const auto& header = options[0].fields;
    // Gives the position of a header cell, from 0. A name that is not in the header ends the loop
    // with the exception of at() instead of reading past the end.
    auto column = [&](const std::string& name) {
        std::size_t c = 0;
        while (header.at(c).text != name) ++c;
        return c;
    };
    auto withValues = [&](std::size_t line, std::map<std::size_t, std::string> values) {
        std::string row;
        for (std::size_t f = 0; f < options[line].fields.size(); ++f) {
            std::string text = values.count(f) ? values[f] : options[line].fields[f].text;
            // The parsed cells have lost their quotes, so a cell with a comma needs them again or
            // the row would gain a field. Quotes within a cell are not doubled here; setCell
            // further down does that.
            if (text.find(',') != std::string::npos) text = "\"" + text + "\"";
            row += (f ? "," : "") + text;
        }
        editLine(dir / "tblAppDefault.csv", static_cast<int>(line) + 1, row);
    };
    const std::size_t heal = column("HealAward"), cost = column("MaxBeliefCost"),
                      score = column("InitScore");
    // Two faults share one line and a third is on the next, so the run must go on after a fault
    // within a row and also from row to row.
    withValues(1, {{heal, "400"}, {cost, "100000"}});
    withValues(2, {{score, "9999999999"}});

    auto run = s.lab({"scenario", "import", dir.string()});
    EXPECT_EQ(run.exit, 1);
    // The column numbers in the messages count from 1, the indices from 0. They are worked out
    // from the header, so the test does not depend on the order of the fields.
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
    // Each case replaces one whole line and names a part of the message to expect. In the base
    // rate row the Count is 3 while D1 and D2 hold 50 and the next cell is empty, so the finding
    // points to column 5, D3.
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
        // A new study and a new export for each case, so one damaged file cannot cause the finding
        // of the next.
        LabStudy s;
        const fs::path dir = s.dir / "scenario";
        ASSERT_EQ(s.lab({"scenario", "export", dir.string()}).exit, 0);
        editLine(dir / c.file, c.line, c.text);
        auto run = s.lab({"scenario", "import", dir.string()});
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find(c.finding), std::string::npos) << run.err;
    }
}

// Sets one cell of a file's line (from 1) by its header, quoting as a spreadsheet would.
void setCell(const fs::path& file, int line, const std::string& field, const std::string& text) {
    const auto records = testing::readCsvFile(file);
    ASSERT_GT(records.size(), static_cast<std::size_t>(line - 1)) << file;
    const auto& header = records[0].fields;
    std::string row;
    bool found = false;
    for (std::size_t f = 0; f < header.size(); ++f) {
        const bool target = header[f].text == field;
        found = found || target;
        std::string cell = target ? text : records[line - 1].fields.at(f).text;
        // A cell with a comma, a quote or a line break is put in quotes and its own quotes are
        // doubled: Flu, bad becomes "Flu, bad", and a "b" becomes "a ""b""". Other cells are
        // written plain, even those with a NUL or broken UTF-8, so such bytes reach the import
        // unchanged.
        if (cell.find_first_of(",\"\r\n") != std::string::npos) {
            std::string quoted = "\"";
            for (char ch : cell) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            cell = quoted + "\"";
        }
        row += (f ? "," : "") + cell;
    }
    // Catches a misspelt field name in a case before the file is touched. Without it the sound
    // file would be imported and the real mistake would be hard to see.
    ASSERT_TRUE(found) << field;
    editLine(file, line, row);
}

// Scenario files a researcher could damage, one cell each: every one is refused with its place
// and the allowed range or form, and the import changes nothing.
TEST(ScenarioFiles, EachDamagedCellIsRefusedWithItsPlaceAndNothingIsWritten) {
    struct Case {
        const char* file;
        int line;
        const char* field;
        // A std::string and not a const char*, because one case holds a NUL byte: built with the
        // length 4, "Flu\0" keeps it, where a plain C string would end after three characters.
        std::string text;
        // Each fragment must occur somewhere in the error output. Several short ones leave the
        // wording between them free, as with 1e308, where only the start "holds 1" is fixed and
        // not how so large a number is printed.
        std::vector<std::string> fragments;
    };
    const std::string lengthRange = "a test length is a number of simulated minutes from 0 to 1440";
    const std::string lengthRow = "tblTests, row 1 of the profile \"Clinic\", column Length";
    const Case cases[] = {
        {"tblTests.csv", 2, "Length", "-30", {lengthRow + " holds -30", lengthRange}},
        {"tblTests.csv",
         2,
         "Length",
         "nan",
         {lengthRow + " holds a value that is not a finite number", lengthRange}},
        {"tblTests.csv",
         2,
         "Length",
         "inf",
         {lengthRow + " holds a value that is not a finite number"}},
        {"tblTests.csv", 2, "Length", "1e308", {lengthRow + " holds 1", lengthRange}},
        {"tblTests.csv", 2, "Length", "1441", {lengthRow + " holds 1441", lengthRange}},
        {"tblTests.csv", 2, "Length", "", {lengthRow + " is empty"}},
        {"tblVocabulary.csv",
         3,
         "Term",
         "Influenza",
         {"tblVocabulary, disease term 2 (row 2 of Type Disease), column Term: the disease term "
          "\"Influenza\" comes twice"}},
        {"tblVocabulary.csv",
         9,
         "Term",
         "Fever",
         {"tblVocabulary, symptom term 2", "\"Fever\" comes twice"}},
        {"tblVocabulary.csv",
         2,
         "Term",
         "",
         {"tblVocabulary, disease term 1 (row 1 of Type Disease), column Term is empty"}},
        {"tblVocabulary.csv", 2, "Term", "  ", {"disease term 1", "is empty"}},
        {"tblVocabulary.csv",
         2,
         "Term",
         std::string("Flu\0", 4),
         {"tblVocabulary.csv, line 2, column Term holds a NUL byte at byte 4"}},
        {"tblPatients.csv",
         2,
         "Name",
         "Ell\xFFis",
         {"tblPatients.csv, line 2, column Name is not valid UTF-8 (byte 4)"}},
        {"tblTreatments.csv",
         2,
         "Type",
         "Anti\xC3",
         {"tblTreatments.csv, line 2, column Type is not valid UTF-8 (byte 5)"}},
        {"tblTreatments.csv",
         3,
         "Type",
         "Antivirals",
         {"tblTreatments, row 2 of setting \"Clinic\", column Type: the treatment \"Antivirals\" "
          "comes twice"}},
        {"tblTreatments.csv",
         2,
         "Type",
         "",
         {"tblTreatments, row 1 of setting \"Clinic\", column Type is empty"}},
        {"tblTreatments.csv",
         2,
         "D3+",
         "",
         {"tblTreatments, row 1 of setting \"Clinic\", column D3+ (\"Antivirals\") is empty",
          "whole percentages from 0 to 100"}},
        {"tblTreatments.csv",
         2,
         "D1+",
         "130",
         {"tblTreatments.csv, line 2, column 3: D1+: 130 is out of range: 0 to 100"}},
        {"tblTreatments.csv", 2, "D2-", "12.5", {"D2-: \"12.5\" is not a whole number"}},
        {"tblPatients.csv", 3, "Name", "", {"tblPatients", "row 2", "column Name is empty"}},
        // Faults refused before: they stay refused.
        {"tblPatients.csv", 2, "Health", "120", {"Health: 120 is out of range: 0 to 100"}},
        {"tblDiseaseSymptom.csv", 2, "D1", "101", {"D1: 101 is out of range: 0 to 100"}},
        {"tblBaseRates.csv", 2, "D2", "-1", {"D2: -1 is out of range: 0 to 100"}},
        {"tblAppDefault.csv",
         2,
         "InitScore",
         "9999999999",
         {"Initial Score (InitScore): 9999999999 is outside -1000000000 to 1000000000."}},
        {"tblAppDefault.csv",
         2,
         "HealAward",
         "400",
         {"Heal Award (HealAward): 400 is outside 0 to 327."}},
        {"tblVocabulary.csv", 2, "Term", "Flu, bad", {"\"Flu, bad\" holds a comma"}},
    };
    // One study serves all the cases, unlike in the test above. That works because a refused
    // import must leave it unchanged, and the snapshot is compared after each case to prove it.
    LabStudy s;
    const fs::path exported = s.dir / "exported";
    ASSERT_EQ(s.lab({"scenario", "export", exported.string()}).exit, 0);
    const auto before = scenarioRows(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " line " + std::to_string(c.line) + " " + c.field);
        const fs::path dir = s.dir / "damaged";
        // The copy of the last case has to go first: fs::copy without options reports an error
        // when a target file already exists. On the first pass there is nothing to remove, which
        // is no error.
        fs::remove_all(dir);
        fs::copy(exported, dir);
        setCell(dir / c.file, c.line, c.field, c.text);
        auto run = s.lab({"scenario", "import", dir.string()});
        EXPECT_EQ(run.exit, 1);
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(run.err.find(fragment), std::string::npos) << fragment << "\n" << run.err;
        EXPECT_NE(run.err.find("Nothing was written"), std::string::npos) << run.err;
        EXPECT_EQ(scenarioRows(s), before);
    }
    // The edges of the ranges are taken.
    const fs::path dir = s.dir / "edges";
    fs::copy(exported, dir);
    // 0 and 1440 are the two ends of the allowed test length. With -30 and 1441 refused above,
    // this shows that both ends belong to the range.
    setCell(dir / "tblTests.csv", 2, "Length", "0");
    setCell(dir / "tblTests.csv", 3, "Length", "1440");
    setCell(dir / "tblTreatments.csv", 2, "D1+", "100");
    setCell(dir / "tblTreatments.csv", 2, "D1-", "0");
    auto run = s.lab({"scenario", "import", dir.string()});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(s.rows("SELECT [Length] FROM [tblTests] ORDER BY rowid")[1].at("Length").number(),
              1440);
}

// The same check judges the study's own database, whatever wrote its rows.
TEST(ScenarioFiles, CheckRefusesDamagedRowsOfTheDatabaseNamingTableRowAndColumn) {
    // Values only the file's engine takes (an infinite double, a NUL byte, broken UTF-8); a
    // server refuses them as they are stored.
    ORVEX_FILE_ONLY();
    // Each change is a single statement on a fresh study. 9e999 is too large for a double and
    // becomes infinite. In X'466C0075' the third byte is 00 and in X'416EFF' it is FF, hence byte
    // 3 in both findings. Rows are counted within their profile or setting: rowid 7 is row 1 of
    // "Emergency". Of two equal treatments the later one is named, so renaming row 1 to "Inhaler"
    // reports row 3.
    const std::pair<const char*, std::string> cases[] = {
        {"UPDATE [tblTests] SET [Length] = -30 WHERE rowid = 1",
         "tblTests, row 1 of the profile \"Clinic\", column Length holds -30"},
        {"UPDATE [tblTests] SET [Length] = 9e999 WHERE rowid = 7",
         "tblTests, row 1 of the profile \"Emergency\", column Length holds a value that is not a "
         "finite number"},
        {"UPDATE [tblAppDefault] SET [InitScore] = 9999999999 WHERE [Setting] = 'Clinic'",
         "tblAppDefault, row 1, Initial Score (InitScore): 9999999999 is outside"},
        {"UPDATE [tblTreatments] SET [D2-] = 130 WHERE rowid = 1",
         "tblTreatments, row 1 of setting \"Clinic\", column D2- (\"Antivirals\") holds 130"},
        {"UPDATE [tblTreatments] SET [Type] = 'Inhaler' WHERE rowid = 1",
         "tblTreatments, row 3 of setting \"Clinic\", column Type: the treatment \"Inhaler\" "
         "comes twice"},
        {"UPDATE [tblVocabulary] SET [Term] = CAST(X'466C0075' AS TEXT) WHERE rowid = 1",
         "tblVocabulary, row 1, column Term holds a NUL byte at byte 3"},
        {"UPDATE [tblPatients] SET [Name] = CAST(X'416EFF' AS TEXT) WHERE rowid = 1",
         "tblPatients, row 1, column Name is not valid UTF-8 (byte 3)"},
    };
    for (const auto& [change, finding] : cases) {
        SCOPED_TRACE(change);
        LabStudy s;
        s.execute(change);
        // No files are involved: the command reads the rows straight from the database the
        // statement has just changed.
        auto run = s.lab({"check"});
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find("error: " + finding), std::string::npos) << run.err;
    }
}

TEST(ScenarioFiles, ImportIntoTheStudyWaitsForTheProgramToClose) {
    // One program per folder holds for the file; a server's stations keep the scenario they
    // loaded while an import replaces it (a test of its own).
    ORVEX_FILE_ONLY();
    LabStudy s;
    const fs::path dir = s.dir / "scenario";
    ASSERT_EQ(s.lab({"scenario", "export", dir.string()}).exit, 0);
    // The test itself plays the running program. The lock is held until the end of the test, and
    // because this process took it, the message must name the test's own process id.
    db::WriterLock running(s.folder.databaseFile());
    auto run = s.lab({"scenario", "import", dir.string()});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("is in use by process " + std::to_string(::getpid())), std::string::npos)
        << run.err;
}

// A station's program holds its file; the tool started from another application folder (with
// the study's password) names that file with --db, and every command that writes is refused,
// saying which process holds it, while a command that only reads goes on.
TEST(ScenarioFiles, ASecondWriterFromAnotherFolderIsRefused) {
    ORVEX_FILE_ONLY();
    LabStudy s;
    const fs::path dir = s.dir / "scenario";
    ASSERT_EQ(s.lab({"scenario", "export", dir.string()}).exit, 0);
    // Another station's folder of the same study: its own settings, patient files and file.
    db::AppFolder other{s.dir / "elsewhere"};
    fs::create_directories(other.databaseFile().parent_path());
    fs::copy(s.folder.configFile(), other.configFile());
    fs::copy(s.folder.patientsFolder(), other.patientsFolder(), fs::copy_options::recursive);
    fs::copy_file(s.folder.databaseFile(), other.databaseFile());
    // The first station's file, handed over with --db while the tool runs in the other folder. The
    // refusal must therefore follow the file named, not the folder's own database, on which there
    // is no lock.
    const std::string file = s.folder.databaseFile().string();
    const auto before = s.rows("SELECT * FROM [tblPatients] ORDER BY rowid");
    db::WriterLock running(s.folder.databaseFile());
    // The first element spells out its type so that the type of the whole list can be deduced; the
    // second can then stay a plain braced list.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scenario", "import", dir.string(), "--db", file},
          {"simulate", "--setting", "Clinic", "--participants", "1", "--episodes", "1", "--db",
           file}}) {
        SCOPED_TRACE(args[0]);
        std::ostringstream out, err;
        // Called directly, because the tool has to run with the folder `other` and not with the
        // study's own.
        EXPECT_EQ(lab::runLab(args, other, {out, err, false}), 1);
        EXPECT_NE(err.str().find("The database file " + file + " is in use by process " +
                                 std::to_string(::getpid())),
                  std::string::npos)
            << err.str();
    }
    // The patients stand for what the import would have replaced, the empty trial table for what
    // the simulation would have recorded.
    EXPECT_EQ(s.rows("SELECT * FROM [tblPatients] ORDER BY rowid"), before);
    EXPECT_TRUE(s.rows("SELECT * FROM [dataTrial]").empty());
    std::ostringstream out, err;
    // The lock is still held here, so this shows that reading does not wait for it.
    EXPECT_EQ(lab::runLab({"summary", "--db", file}, other, {out, err, false}), 0) << err.str();
}

// On a server the stations keep running while the scenario is imported: one that had loaded
// the scenario goes on with it and labels its trials with its checksum; one started afterwards
// loads the new one; each content is kept once.
TEST(ScenarioFiles, ImportOnAServerLeavesRunningStationsOnTheScenarioTheyLoaded) {
    if (!testing::onServer()) GTEST_SKIP() << "runs in the server pass";
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [ShowOptions] = '0'");
    s.scriptLogin("jo", "Clinic");
    // The login is scripted before the start so that it is ready when the loading asks for it.
    // After this call the station holds its scenario, and the checksum read next is the one its
    // later trials must keep.
    s.app->startup.load();
    const std::string before = s.app->run.conditions.scenarioChecksum;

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
    s.app->model.patient.setOutcome("Dead");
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
    const std::string after = s.app->run.conditions.scenarioChecksum;
    EXPECT_NE(after, before);
    auto annTrial =
        s.rows("SELECT [ScenarioChecksum] FROM [dataConditions] WHERE [Subject] = 'ann'");
    ASSERT_EQ(annTrial.size(), 1u);
    EXPECT_EQ(annTrial[0].at("ScenarioChecksum").text(), after);
    auto patients = s.rows(
        "SELECT [Checksum], [Content] FROM [dataScenarioContent] WHERE [Name] = 'tblPatients.csv'");
    // One content for each scenario, although three trials were recorded: jo's two share one. The
    // rows carry the checksum of the scenario they belong to, so the text with "Renamed" must be
    // under ann's checksum and the other under jo's.
    ASSERT_EQ(patients.size(), 2u);
    for (const auto& row : patients) {
        const bool renamed = row.at("Content").text().find("Renamed") != std::string::npos;
        EXPECT_EQ(row.at("Checksum").text(), renamed ? after : before);
    }
}

}  // namespace
}  // namespace orvex
