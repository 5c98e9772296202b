// What an export leaves out and how it writes a cell: --no-pilots held against the whole export
// of the same study, row for row in every file, raw and tidy; and the base64 of file contents
// for a spreadsheet, for every first byte a file can have.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "analysis_fixture.h"
#include "database/table_description.h"
#include "lab_study.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;
using testing::readCsvFile;

using Cells = std::vector<std::pair<std::string, bool>>;  // text, quoted

std::vector<Cells> recordsOf(const fs::path& file) {
    std::vector<Cells> rows;
    for (const db::CsvRecord& record : readCsvFile(file)) {
        Cells cells;
        for (const db::CsvField& f : record.fields) cells.emplace_back(f.text, f.quoted);
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ann and bo in the Clinic (the analysis fixture), both registered, with bo's rows in every
// table that holds a participant's, one of them under another letter case; and a test row
// recorded without its participant.
void recordStudyWithPilot(LabStudy& s) {
    testing::recordFixture(s);
    s.execute(
        "INSERT INTO [SubjectInfo] ([Subject], [Major]) VALUES ('ann', 'Biology'), "
        "('bo', 'Physics')");
    s.execute(
        "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [Action], [ActionNum], "
        "[Input], [SimMinutes]) VALUES ('bo01_001', 'BO', 1, 'Testing', 1, 'TestPosition1', 0)");
    s.execute(
        "INSERT INTO [dataGetTests] ([EventID], [Subject], [Trial], [Number], [Position], "
        "[Result]) VALUES ('bo01_001', 'bo', 1, 1, 1, 'Absent'), "
        "('zz01_001', NULL, NULL, 1, 1, 'Absent')");
    s.execute(
        "INSERT INTO [dataConditions] ([Subject], [Trial], [Participant], [Setting]) VALUES "
        "('ann', 1, 'ann', 'Clinic'), ('bo', 1, 'bo', 'Clinic')");
    s.execute(
        "INSERT INTO [dataTimeline] ([Subject], [Trial], [Session], [Step], [Action]) VALUES "
        "('bo', 1, 1, 1, 'Login'), ('ann', 1, 1, 1, 'Login')");
}

// Every file of an export with a Subject column: the raw tables and the tidy ones.
std::vector<std::string> filesOfAnExport() {
    std::vector<std::string> files;
    for (const auto& table : db::recordedTables()) files.emplace_back(table.table);
    for (const char* tidy : {"trials", "commits", "events"}) files.emplace_back(tidy);
    return files;
}

bool isBo(const std::string& subject) { return subject == "bo" || subject == "BO"; }

TEST(ExportWithoutPilots, LeavesEveryRowOfAPilotOutOfEveryFileAndSaysHowMany) {
    LabStudy s;
    recordStudyWithPilot(s);
    auto marked = s.lab({"pilot", "--subject", "BO"});
    ASSERT_EQ(marked.exit, 0) << marked.err;
    const fs::path whole = s.dir / "whole";
    auto run = s.lab({"export", "--tidy", "--out", whole.string()});
    ASSERT_EQ(run.exit, 0) << run.err;

    struct Case {
        std::vector<std::string> options;
        // The rows of the whole export that the export with the options holds.
        std::function<bool(const std::string& subject, bool missing)> keeps;
    };
    const Case cases[] = {
        // A row recorded without its participant is no pilot's.
        {{"--no-pilots"}, [](const std::string& subject, bool) { return !isBo(subject); }},
        // A scenario chosen too: a row whose episode is not known is no row of it.
        {{"--no-pilots", "--setting", "Clinic"},
         [](const std::string& subject, bool missing) { return !missing && !isBo(subject); }},
        {{"--no-pilots", "--subject", "ANN", "--subject", "bo"},
         [](const std::string& subject, bool) { return subject == "ann"; }},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& option : c.options) name += option;
        SCOPED_TRACE(name);
        const fs::path out = s.dir / ("without" + std::to_string(&c - cases));
        std::vector<std::string> args{"export", "--tidy", "--out", out.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        run = s.lab(args);
        ASSERT_EQ(run.exit, 0) << run.err;

        std::size_t pilotRows = 0, keptWithoutParticipant = 0;
        for (const std::string& file : filesOfAnExport()) {
            SCOPED_TRACE(file);
            const auto all = recordsOf(whole / (file + ".csv"));
            const auto chosen = recordsOf(out / (file + ".csv"));
            ASSERT_FALSE(all.empty());
            ASSERT_FALSE(chosen.empty());
            EXPECT_EQ(chosen[0], all[0]);  // the header
            std::size_t subject = 0;
            while (subject < all[0].size() && all[0][subject].first != "Subject") ++subject;
            std::vector<Cells> expected{all[0]};
            for (std::size_t r = 1; r < all.size(); ++r) {
                if (subject == all[0].size()) {  // the scenario contents: no one's
                    expected.push_back(all[r]);
                    continue;
                }
                const auto& [text, quoted] = all[r].at(subject);
                const bool missing = text.empty() && !quoted;
                if (isBo(text)) ++pilotRows;
                if (c.keeps(text, missing)) {
                    expected.push_back(all[r]);
                    if (missing) ++keptWithoutParticipant;
                }
            }
            EXPECT_EQ(chosen, expected);
        }
        // bo's rows were there to leave out: trial, event, test, registration, term orders,
        // mark, conditions, timeline, and the tidy trial.
        EXPECT_GE(pilotRows, 9u);
        EXPECT_EQ(keptWithoutParticipant, &c == cases ? 1u : 0u);

        const auto codebook = recordsOf(out / "codebook.csv");
        ASSERT_GT(codebook.size(), 1u);
        const Cells note{{"export", false},
                         {"pilots", false},
                         {"", false},
                         {"Made without pilots (--no-pilots): 1 participant marked as a pilot "
                          "(SubjectPilots) left out, with every row of theirs in every file.",
                          true},
                         {"", false},
                         {"", false}};
        EXPECT_EQ(codebook.back(), note);
        const std::string package = fileText(out / "datapackage.json");
        EXPECT_NE(package.find("\"description\": \"Made without pilots (--no-pilots): 1 "
                               "participant marked as a pilot"),
                  std::string::npos)
            << package;
        EXPECT_NE(package.find("\"pilotsLeftOut\": 1,"), std::string::npos) << package;
    }
    // Without the option the pilot is exported, and nothing says otherwise.
    EXPECT_EQ(recordsOf(whole / "SubjectPilots.csv").size(), 2u);
    EXPECT_NE(recordsOf(whole / "codebook.csv").back()[0].first, "export");
    EXPECT_EQ(fileText(whole / "datapackage.json").find("pilotsLeftOut"), std::string::npos);
}

// The help names the option, and an export of a study without pilots says that none was left.
TEST(ExportWithoutPilots, WithNoPilotMarkedLeavesNothingOutAndSaysSo) {
    LabStudy s;
    recordStudyWithPilot(s);
    const auto help = s.lab({"export", "--help"});
    EXPECT_NE(help.out.find("--no-pilots"), std::string::npos) << help.out;
    const fs::path whole = s.dir / "whole", without = s.dir / "without";
    ASSERT_EQ(s.lab({"export", "--out", whole.string()}).exit, 0);
    auto run = s.lab({"export", "--no-pilots", "--out", without.string()});
    ASSERT_EQ(run.exit, 0) << run.err;
    for (const auto& table : db::recordedTables()) {
        const std::string file = std::string(table.table) + ".csv";
        EXPECT_EQ(fileText(without / file), fileText(whole / file)) << file;
    }
    EXPECT_EQ(recordsOf(without / "codebook.csv").back()[3].first,
              "Made without pilots (--no-pilots): 0 participants marked as pilots "
              "(SubjectPilots) left out, with every row of theirs in every file.");
}

// A file's base64 begins with "+" when its first byte is 0xF8 to 0xFB, which a spreadsheet
// would take for a formula: for a spreadsheet such a cell gets the apostrophe a text cell gets,
// which no base64 holds, so that a program leaving it out decodes the bytes exactly. Every
// other cell is written as it is.
TEST(ExportForASpreadsheet, NoFileContentCellBeginsAsAFormulaAndEachDecodesBack) {
    LabStudy s;
    std::string sql = "INSERT INTO [dataScenarioContent] ([Checksum], [Name], [Content]) VALUES ";
    std::vector<db::Value> params;
    std::vector<std::string> contents;
    for (int first = 0; first < 256; ++first) {
        contents.push_back(std::string(1, static_cast<char>(first)) + "ab");
        sql += std::string(first ? ", " : "") + "('c', ?, ?)";
        params.emplace_back("file" + std::to_string(first));
        params.emplace_back(db::Bytes{contents.back()});
    }
    s.execute(sql, params);
    for (bool spreadsheet : {false, true}) {
        SCOPED_TRACE(spreadsheet ? "for a spreadsheet" : "exact");
        const fs::path out = s.dir / (spreadsheet ? "sheet" : "exact");
        std::vector<std::string> args{"export", "--out", out.string()};
        if (spreadsheet) args.push_back("--for-spreadsheet");
        auto run = s.lab(args);
        ASSERT_EQ(run.exit, 0) << run.err;
        const auto rows = readCsvFile(out / "dataScenarioContent.csv");
        ASSERT_EQ(rows.size(), contents.size() + 1);
        int marked = 0;
        for (std::size_t i = 0; i < contents.size(); ++i) {
            std::string cell = rows[i + 1].fields.at(2).text;
            const std::string base64 = db::base64(contents[i]);
            if (spreadsheet) {
                EXPECT_EQ(std::string("=+-@\t\r").find(cell.front()), std::string::npos) << cell;
                if (cell.front() == '\'') {
                    ++marked;
                    cell.erase(0, 1);
                }
            }
            EXPECT_EQ(cell, base64) << i;
        }
        EXPECT_EQ(marked, spreadsheet ? 4 : 0);  // 0xF8 to 0xFB

        // The codebook says how the cells are written; the package declares them base64 only
        // where they are.
        std::string format;
        for (const auto& row : readCsvFile(out / "codebook.csv"))
            if (row.fields.at(0).text == "dataScenarioContent" &&
                row.fields.at(1).text == "Content")
                format = row.fields.at(5).text;
        EXPECT_EQ(format,
                  "base64 that begins with + gets a leading apostrophe, which is no part of the "
                  "base64");
        const std::string package = fileText(out / "datapackage.json");
        const auto content = package.find("{\"name\": \"Content\"");
        ASSERT_NE(content, std::string::npos);
        const std::string field = package.substr(content, package.find('}', content) - content);
        EXPECT_EQ(field.find("\"format\": \"binary\"") != std::string::npos, !spreadsheet) << field;
    }
}

}  // namespace
}  // namespace orvex
