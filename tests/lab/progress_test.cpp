// The progress line: shown at a terminal only, only after the first second, at most a few times
// a second, the clock read only every so many asks, and cleared at the end. Then the commands
// that run long each show theirs, and orvex-lab writing its errors to a pipe shows none.
#include <gtest/gtest.h>

#include <sstream>

#include "lab/progress.h"
#include "lab_study.h"
#include "support/run_command.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using lab::Progress;
using std::chrono::milliseconds;
using testing::LabStudy;

// A clock that stands where the test puts it and counts how often it is read.
struct TestClock {
    std::chrono::steady_clock::time_point now{};
    int reads = 0;
    Progress::Clock clock() {
        return [this] {
            ++reads;
            return now;
        };
    }
};

TEST(Progress, ATerminalSeesALineOnlyAfterASecondAndAtMostFourTimesASecond) {
    TestClock t;
    std::ostringstream err;
    Progress progress(err, true, t.clock());
    t.now += milliseconds(999);
    EXPECT_FALSE(progress.due());
    t.now += milliseconds(1);
    ASSERT_TRUE(progress.due());
    progress.show("Exporting dataEvents: 12,000 rows");
    EXPECT_EQ(err.str(), "\rExporting dataEvents: 12,000 rows");
    t.now += milliseconds(249);
    EXPECT_FALSE(progress.due());
    t.now += milliseconds(1);
    ASSERT_TRUE(progress.due());
    // A shorter line covers what the longer one left on the screen.
    progress.show("Exporting dataTrial: 9 rows");
    EXPECT_EQ(err.str(), "\rExporting dataEvents: 12,000 rows\rExporting dataTrial: 9 rows      ");
    err.str("");
    progress.finish();
    EXPECT_EQ(err.str(), "\r" + std::string(27, ' ') + "\r");
    err.str("");
    progress.finish();  // nothing shown since: nothing to clear
    EXPECT_EQ(err.str(), "");
}

TEST(Progress, AFileOrAPipeSeesNothingAndTheClockIsNotRead) {
    TestClock t;
    std::ostringstream err;
    {
        Progress progress(err, false, t.clock());
        for (int i = 0; i < 5; ++i) {
            t.now += milliseconds(2000);
            EXPECT_FALSE(progress.due());
        }
        progress.show("Exporting dataEvents: 1 rows");
    }
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(t.reads, 0);
}

TEST(Progress, TheClockIsReadOnlyEveryStrideAsks) {
    TestClock t;
    std::ostringstream err;
    Progress progress(err, true, t.clock());
    progress.setStride(1000);
    const int atStart = t.reads;
    t.now += milliseconds(5000);
    int due = 0;
    for (int i = 0; i < 10'000; ++i) due += progress.due();
    EXPECT_EQ(t.reads - atStart, 10);
    EXPECT_EQ(due, 1);  // the clock stood still: one line, then not within a quarter second
}

TEST(Progress, ALineStillShownWhenTheCommandEndsIsCleared) {
    TestClock t;
    std::ostringstream err;
    {
        Progress progress(err, true, t.clock());
        t.now += milliseconds(1500);
        ASSERT_TRUE(progress.due());
        progress.show("Simulating: 3 of 10 episodes");
    }
    EXPECT_EQ(err.str(), "\rSimulating: 3 of 10 episodes\r" + std::string(28, ' ') + "\r");
}

TEST(Progress, CountsAreGroupedByThousands) {
    const std::pair<long long, const char*> cases[] = {
        {0, "0"},          {999, "999"},           {1000, "1,000"},
        {48000, "48,000"}, {1234567, "1,234,567"}, {-12000, "-12,000"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(lab::groupedCount(n), text) << n;
}

// A clock that moves a second at every read: every ask past the first second is due.
Progress::Clock racingClock() {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now] { return *now += milliseconds(1000); };
}

// What a terminal shows of the line: its last text, and that it was cleared at the end.
void expectLineThenCleared(const testing::LabRun& run, const std::string& start) {
    EXPECT_NE(run.err.find("\r" + start), std::string::npos) << run.err;
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.back(), '\r') << run.err;
    EXPECT_EQ(run.err.find('\n'), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << run.out;
}

TEST(Progress, SimulateExportCopyAndBackupShowTheirLinesAtATerminal) {
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
    const std::string file = (s.dir / "study.db").string();
    auto run = s.lab({"simulate", "--setting", "Clinic", "--participants", "1", "--episodes", "3",
                      "--strategy", "bayes", "--db", file},
                     true, racingClock());
    ASSERT_EQ(run.exit, 0) << run.err;
    expectLineThenCleared(run, "Simulating: ");
    EXPECT_NE(run.err.find("Simulating: 3 of 3 episodes"), std::string::npos) << run.err;

    // More rows than the export reads the clock after.
    s.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [Action]) "
        "SELECT 'zz01_' || i, 'zz', 1, 'Testing' FROM n");
    run = s.lab({"export", "--out", (s.dir / "export").string()}, true, racingClock());
    ASSERT_EQ(run.exit, 0) << run.err;
    expectLineThenCleared(run, "Exporting dataEvents: ");
    // The same command off a terminal prints exactly what it printed before: its one line.
    auto quiet = s.lab({"export", "--out", (s.dir / "export2").string()});
    ASSERT_EQ(quiet.exit, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");

    run = s.lab({"backup", "--out", (s.dir / "backup").string()}, true, racingClock());
    ASSERT_EQ(run.exit, 0) << run.err;
    expectLineThenCleared(run, "Copying ");
    EXPECT_NE(run.err.find("Comparing "), std::string::npos) << run.err;

    fs::create_directories(s.dir / "target");
    testing::writePrivateFile(s.dir / "target" / "orvex.conf",
                              "[database]\npassword = Target-pass1\n");
    run = s.lab({"copy", "--to", (s.dir / "target" / "orvex.conf").string()}, true, racingClock());
    ASSERT_EQ(run.exit, 0) << run.err;
    expectLineThenCleared(run, "Copying ");
    EXPECT_NE(run.err.find(" of "), std::string::npos) << run.err;
}

// orvex-lab itself, run long enough for a line to be due: under a terminal (script's
// pseudo-terminal) the line shows; with its errors going to a pipe it prints what it always did.
TEST(Progress, OrvexLabShowsTheLineAtARealTerminalAndNothingToAPipe) {
    if (testing::runCommand("command -v script").status != 0)
        GTEST_SKIP() << "script (util-linux) is not installed: no terminal to run under";
    LabStudy s;
    const std::string program = std::string(ORVEX_APP_DIR) + "/orvex-lab";
    auto command = [&](const std::string& db) {
        return "ORVEX_HOME=" + testing::shellWord(s.folder.root.string()) + " " +
               testing::shellWord(program) +
               " simulate --setting Clinic --participants 1 --episodes 150 --strategy bayes --db " +
               testing::shellWord((s.dir / db).string());
    };
    const auto piped = testing::runCommand(command("piped.db"));
    ASSERT_EQ(piped.status, 0) << piped.text;
    EXPECT_EQ(piped.text.find('\r'), std::string::npos) << piped.text;
    EXPECT_EQ(piped.text.find("Simulating"), std::string::npos) << piped.text;
    EXPECT_EQ(piped.text.rfind("bayes: 150 episodes", 0), 0u) << piped.text;

    const auto shown =
        testing::runCommand("script -qec " + testing::shellWord(command("tty.db")) + " /dev/null");
    ASSERT_EQ(shown.status, 0) << shown.text;
    EXPECT_NE(shown.text.find("\rSimulating: "), std::string::npos)
        << "the run may have taken under a second: " << shown.text;
    EXPECT_NE(shown.text.find("bayes: 150 episodes"), std::string::npos) << shown.text;
}

}  // namespace
}  // namespace orvex
