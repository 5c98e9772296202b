// The README's pandas snippet, taken from the README itself, runs on a real export and loads the
// files typed: the pattern of digits keeps its zeros, counts are whole numbers, flags Booleans.
// Skipped, saying so, only where python3 with pandas is not installed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lab_study.h"
#include "support/run_command.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;

using Output = testing::CommandOutput;
using testing::runCommand;

// The first python block after `heading` in the README.
std::string snippet(const std::string& heading) {
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/README.md", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const auto section = readme.find(heading);
    if (section == std::string::npos) return {};
    const std::string open = "```python\n";
    const auto start = readme.find(open, section);
    if (start == std::string::npos) return {};
    const auto end = readme.find("\n```", start + open.size());
    return readme.substr(start + open.size(), end - start - open.size() + 1);
}

// Debian's interpreter, which python3-pandas serves, before any other on the PATH.
std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

TEST(ReadmeSnippet, PandasLoadsTheExportTypedAsThePackageSays) {
    if (runCommand(python() + " -c 'import pandas'").status != 0)
        GTEST_SKIP() << "python3 with pandas is not installed: the README's snippet is not run";
    const std::string code = snippet("### Analysing an export");
    ASSERT_NE(code.find("load_export(\"study1\")"), std::string::npos) << code;

    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
    const std::string file = (s.dir / "study.db").string();
    auto ran = s.lab({"simulate", "--setting", "Clinic", "--participants", "2", "--episodes", "3",
                      "--strategy", "bayes", "--seed", "4", "--db", file});
    ASSERT_EQ(ran.exit, 0) << ran.err;
    ran = s.lab({"export", "--tidy", "--out", (s.dir / "study1").string(), "--db", file});
    ASSERT_EQ(ran.exit, 0) << ran.err;

    std::ofstream(s.dir / "snippet.py", std::ios::binary) << code << R"(
raw = tables["datatrial"]
assert str(raw["TestResults"].dtype) == "string", raw["TestResults"].dtype
assert all(len(p) == 10 and set(p) <= {"0", "1"} for p in raw["TestResults"])
assert str(raw["Trial"].dtype) == "Int64", raw["Trial"].dtype
assert str(tables["dataevents"]["Output"].dtype) == "boolean"
assert str(trials["D1Posterior"].dtype) == "float64"
assert str(trials["StartUtc"].dtype).startswith("datetime64"), trials["StartUtc"].dtype
assert len(trials) == 6
print("typed")
)";
    const Output result =
        runCommand("cd " + testing::shellWord(s.dir.string()) + " && " + python() + " snippet.py");
    EXPECT_EQ(result.status, 0) << result.text;
    EXPECT_NE(result.text.find("typed"), std::string::npos) << result.text;
}

}  // namespace
}  // namespace orvex
