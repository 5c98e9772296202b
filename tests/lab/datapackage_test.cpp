// The export's datapackage.json, held against the Frictionless reference libraries (npm's
// datapackage and tableschema, installed for the tests by scripts/node-tools.sh): a study of both
// scenarios recorded by scripted participants is exported, and the package, every row of every
// file and every foreign key must pass. Skipped, saying so, only where node is not installed.
#include <gtest/gtest.h>

#include "database/table_description.h"
#include "lab/datapackage.h"
#include "lab_study.h"
#include "support/run_command.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;

using Output = testing::CommandOutput;
using testing::runCommand;
using testing::shellWord;

bool haveNode() { return runCommand("command -v node").status == 0; }

// Validates `folder` and returns what the validator printed.
Output validate(const fs::path& folder) {
    const std::string source = ORVEX_SOURCE_DIR;
    const Output modules =
        runCommand("bash " + shellWord(source + "/scripts/node-tools.sh") + " path");
    std::string path = modules.text;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return runCommand("NODE_PATH=" + shellWord(path) + " node " +
                      shellWord(source + "/tests/lab/validate_datapackage.js") + " " +
                      shellWord(folder.string()));
}

// A study of both scenarios, both diagnosis modes, both strategies, exported with its tidy files
// into `out`, with the export's further `options`.
void exportStudy(LabStudy& s, const fs::path& out, const std::vector<std::string>& options = {}) {
    s.execute(
        "UPDATE [tblAppDefault] SET [DiagnoseAllDiseases] = '1', [InitToBaseRates] = '1', "
        "[Time] = 1, [SimRate] = 2 WHERE [Setting] = 'Emergency'");
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2 WHERE [Setting] = 'Clinic'");
    const std::string file = (s.dir / "study.db").string();
    for (const auto& [setting, strategy] :
         {std::pair{"Clinic", "random"}, {"Emergency", "bayes"}}) {
        auto ran = s.lab({"simulate", "--setting", setting, "--participants", "2", "--episodes",
                          "4", "--strategy", strategy, "--seed", "3", "--db", file});
        ASSERT_EQ(ran.exit, 0) << ran.err;
    }
    std::vector<std::string> args{"export", "--tidy", "--out", out.string(), "--db", file};
    args.insert(args.end(), options.begin(), options.end());
    auto exported = s.lab(args);
    ASSERT_EQ(exported.exit, 0) << exported.err;
}

TEST(DataPackage, TheLibrariesFindEveryRowCastAndEveryKeyResolved) {
    if (!haveNode()) GTEST_SKIP() << "node is not installed: the data package is not validated";
    LabStudy s;
    const fs::path out = s.dir / "export";
    exportStudy(s, out);
    ASSERT_TRUE(fs::exists(out / "datapackage.json"));
    const Output result = validate(out);
    EXPECT_EQ(result.status, 0) << result.text;
    EXPECT_NE(result.text.find("\"valid\":true"), std::string::npos) << result.text;
    // Every file is a resource, and the keys were there to check.
    for (const auto& table : db::recordedTables())
        EXPECT_NE(result.text.find("\"" + lab::resourceName(table.table) + "\":"),
                  std::string::npos)
            << table.table << ": " << result.text;
    for (const char* tidy : {"trials", "commits", "events"})
        EXPECT_NE(result.text.find("\"" + std::string(tidy) + "\":"), std::string::npos)
            << tidy << ": " << result.text;
    EXPECT_EQ(result.text.find("\"foreignKeys\":0"), std::string::npos) << result.text;
}

// Made for a spreadsheet and without pilots, the package still holds: its description and count
// of pilots left out, and the file contents declared as the plain texts they then are.
TEST(DataPackage, AnExportForASpreadsheetWithoutPilotsIsOneToo) {
    if (!haveNode()) GTEST_SKIP() << "node is not installed: the data package is not validated";
    LabStudy s;
    const fs::path out = s.dir / "export";
    exportStudy(s, out, {"--for-spreadsheet", "--no-pilots"});
    const Output result = validate(out);
    EXPECT_EQ(result.status, 0) << result.text;
    EXPECT_NE(result.text.find("\"valid\":true"), std::string::npos) << result.text;
}

// The validator is no rubber stamp: a file that breaks its schema, and a detail row whose
// episode is not in the package, are reported.
TEST(DataPackage, ABrokenFileOrAKeyThatNamesNothingIsFound) {
    if (!haveNode()) GTEST_SKIP() << "node is not installed: the data package is not validated";
    LabStudy s;
    const fs::path out = s.dir / "export";
    exportStudy(s, out);
    struct Case {
        std::string file, from, to, expected;
    };
    const Case cases[] = {
        // A value that breaks its field's type or pattern.
        {"dataTrial.csv", ",0", ",x0", "datatrial"},
        {"dataEvents.csv", ",Testing,", ",Tested,", "dataevents"},
        // A test of an event that is not in the package.
        {"dataGetTests.csv", "\r\n", "\r\nnobody01_001,1,1,Cough,Present,nobody,1,,\r\n",
         "names no row of dataevents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + ": " + c.to);
        const fs::path broken = s.dir / ("broken-" + std::to_string(&c - cases));
        fs::copy(out, broken, fs::copy_options::recursive);
        std::ifstream in(broken / c.file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const auto at = text.find(c.from, text.find("\r\n") + (c.from == "\r\n" ? 0 : 2));
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        std::ofstream(broken / c.file, std::ios::binary) << text;
        const Output result = validate(broken);
        EXPECT_NE(result.status, 0) << result.text;
        EXPECT_NE(result.text.find(c.expected), std::string::npos) << result.text;
    }
}

// Rows recorded before Subject and Trial stood beside every key leave them empty: the file's
// keys are then not declared, so that the package claims nothing its rows break.
TEST(DataPackage, AFileWithRowsOfUnknownEpisodeDeclaresNoKeys) {
    LabStudy s;
    s.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [TestResults]) VALUES "
        "('jo', 'Clinic', 1, '0000000000')");
    s.execute(
        "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [Action]) VALUES "
        "('jo01_001', 'jo', 1, 'Testing')");
    s.execute("INSERT INTO [dataGetTests] ([EventID], [Result]) VALUES ('jo01_001', 'Absent')");
    const fs::path out = s.dir / "export";
    ASSERT_EQ(s.lab({"export", "--out", out.string()}).exit, 0);
    std::ifstream in(out / "datapackage.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto resource = [&](const std::string& name) {
        const auto at = text.find("\"name\": \"" + name + "\"");
        EXPECT_NE(at, std::string::npos) << name;
        return text.substr(at, text.find("\"profile\"", at) - at);
    };
    EXPECT_NE(resource("dataevents").find("\"primaryKey\""), std::string::npos);
    EXPECT_NE(resource("dataevents").find("\"foreignKeys\""), std::string::npos);
    EXPECT_EQ(resource("datagettests").find("\"primaryKey\""), std::string::npos);
    EXPECT_EQ(resource("datagettests").find("\"foreignKeys\""), std::string::npos);
    if (!haveNode()) GTEST_SKIP() << "node is not installed: the data package is not validated";
    const Output result = validate(out);
    EXPECT_EQ(result.status, 0) << result.text;
}

}  // namespace
}  // namespace orvex
