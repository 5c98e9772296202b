// Scripted participants on the real screens: a seed gives the same rows twice, and every ending
// is reached.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include "database/table_description.h"
#include "lab/simulate.h"
#include "lab_study.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;

std::vector<testing::Row> recorded(LabStudy& s, const fs::path& file) {
    db::SqlCipherBackend backend(file, s.password);
    std::vector<testing::Row> all;
    for (const auto& description : db::recordedTables()) {
        const std::string table(description.table);
        auto connection = backend.open(true);
        auto statement = connection->query("SELECT * FROM [" + table + "] ORDER BY rowid", {});
        std::vector<db::Value> values;
        while (statement->step(values)) {
            testing::Row row{{"table", db::Value(table)}};
            for (std::size_t i = 0; i < values.size(); ++i)
                row[statement->columns()[i]] = values[i];
            all.push_back(std::move(row));
        }
    }
    return all;
}

TEST(Simulate, ASeedGivesTheSameRowsAndTheStudysFileIsLeftAlone) {
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
    for (const char* strategy : {"random", "bayes"}) {
        SCOPED_TRACE(strategy);
        std::vector<std::vector<testing::Row>> runs;
        for (const char* name : {"a.db", "b.db"}) {
            auto run = s.lab({"simulate", "--setting", "Clinic", "--participants", "2",
                              "--episodes", "3", "--strategy", strategy, "--seed", "7", "--db",
                              (s.dir / (std::string(strategy) + name)).string()});
            ASSERT_EQ(run.exit, 0) << run.err;
            EXPECT_NE(run.out.find(std::string(strategy) + ": 6 episodes"), std::string::npos)
                << run.out;
            runs.push_back(recorded(s, s.dir / (std::string(strategy) + name)));
        }
        EXPECT_EQ(runs[0], runs[1]);
        EXPECT_GT(runs[0].size(), 6u + 6u);
    }
    EXPECT_TRUE(s.rows("SELECT * FROM [dataTrial]").empty());
    auto run = s.lab({"simulate", "--setting", "Clinic", "--participants", "x", "--episodes", "1"});
    EXPECT_EQ(run.exit, 2);
    run = s.lab({"simulate", "--setting", "Clinic", "--participants", "1", "--episodes", "1",
                 "--strategy", "genius"});
    EXPECT_EQ(run.exit, 2);
}

// An analysis script reading the file over and over while the run writes: every store waits
// through the program's lock retry instead of giving up, no event is left without its detail
// row, and the seed still gives the same rows as a run nothing got in the way of.
TEST(Simulate, StoresThroughTheLockRetryWhileAnotherProgramReadsAndTheSeedHolds) {
    ORVEX_FILE_ONLY();
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
    std::vector<std::vector<testing::Row>> runs;
    for (const char* name : {"quiet.db", "read.db"}) {
        const fs::path file = s.dir / name;
        fs::copy_file(s.folder.databaseFile(), file);  // an existing file: a durable study's
        std::atomic<bool> done{false};
        std::atomic<int> reads{0};
        std::thread reader;
        if (std::string(name) == "read.db")
            reader = std::thread([&] {
                db::SqlCipherBackend other(file, s.password);
                while (!done) {
                    try {
                        auto connection = other.open(true);
                        connection->execute("BEGIN");
                        connection->execute("SELECT count(*) FROM [dataEvents]");
                        std::this_thread::sleep_for(std::chrono::milliseconds(30));
                        connection->execute("COMMIT");
                        ++reads;
                    } catch (const db::EngineError&) {
                        // The run's commit was under way: this reader waits its turn too.
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        auto run = s.lab({"simulate", "--setting", "Clinic", "--participants", "1", "--episodes",
                          "2", "--strategy", "bayes", "--seed", "3", "--db", file.string()});
        done = true;
        if (reader.joinable()) reader.join();
        ASSERT_EQ(run.exit, 0) << run.err;
        if (std::string(name) == "read.db") {
            EXPECT_GT(reads.load(), 3);
        }
        db::SqlCipherBackend backend(file, s.password);
        auto orphans = backend.open(true)->query(
            "SELECT count(*) FROM [dataEvents] e WHERE e.[Action] = 'Testing' AND NOT EXISTS "
            "(SELECT 1 FROM [dataGetTests] g WHERE g.[EventID] = e.[EventID] AND g.[Subject] = "
            "e.[Subject] AND g.[Trial] = e.[Trial])",
            {});
        std::vector<db::Value> row;
        ASSERT_TRUE(orphans->step(row));
        EXPECT_EQ(row[0].integer(), 0);
        runs.push_back(recorded(s, file));
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_GT(runs[0].size(), 12u);
}

// The ending counts of all the runs together.
void addEndings(std::map<std::string, int>& all, const lab::SimulationResult& result) {
    for (const auto& [ending, n] : result.endings) all[ending] += n;
}

TEST(Simulate, ReachesEveryEnding) {
    // The strategies, not the backend, are under test; the server pass plays into the server
    // in a test of its own.
    ORVEX_FILE_ONLY();
    LabStudy s;
    // The file is the test's own and made again by every run, so it need not wait for the disk.
    db::SqlCipherBackend backend(s.folder.databaseFile(), s.password, db::Durability::disposable);
    // One treatment ends the episode; short episodes, so that health and time end some too.
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2, [TreatmentProperty] = 1");
    // Patients near either edge of health, so that the drift ends some episodes too.
    s.execute("UPDATE [tblPatients] SET [Health] = CASE WHEN rowid % 2 THEN 2 ELSE 98 END");
    std::map<std::string, int> endings;
    lab::SimulationResult result =
        lab::simulate(backend, s.folder, {"Clinic", 10, 30, "random", 3}, nullptr);
    EXPECT_EQ(result.episodes, 300);
    addEndings(endings, result);
    // Without treatments a diagnosis is judged and ends the episode; the scenario's own time and
    // patients in middling health leave the ideal participant time for every test.
    s.execute("UPDATE [tblAppDefault] SET [DoTreatments] = '0', [Time] = 5, [SimRate] = 4");
    s.execute("UPDATE [tblPatients] SET [Health] = 50");
    for (const char* strategy : {"random", "bayes"}) {
        result = lab::simulate(backend, s.folder, {"Clinic", 2, 20, strategy, 4}, nullptr);
        EXPECT_EQ(result.episodes, 40) << strategy;
        addEndings(endings, result);
    }
    for (const char* ending :
         {"Dead", "Saved", "Correct Treatment", "Wrong Treatment", "Diagnosed Right",
          "Diagnosed Wrong", "Time End", "Aborted by Options"})
        EXPECT_GT(endings[ending], 0) << ending;
    EXPECT_EQ(endings.count("unfinished"), 0u);
    // Every commit went through the screen's rules: at least one listed disease per state.
    EXPECT_FALSE(s.rows("SELECT * FROM [dataHypothesisState]").empty());
    EXPECT_TRUE(s.rows("SELECT * FROM [dataHypotheses] WHERE [Guess] NOT IN "
                       "(SELECT [Term] FROM [tblVocabulary])")
                    .empty());
}

// A second run into the same file counts its own episodes only, and every trial records the run's
// seed and strategy.
TEST(Simulate, TheSummaryCountsItsOwnRunAndEveryTrialRecordsTheSeedAndTheStrategy) {
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
    const std::string file = (s.dir / "twice.db").string();
    for (int run = 0; run < 2; ++run) {
        auto result = s.lab({"simulate", "--setting", "Clinic", "--participants", "2", "--episodes",
                             "3", "--seed", "9", "--db", file});
        ASSERT_EQ(result.exit, 0) << result.err;
        const std::string& out = result.out;
        ASSERT_EQ(out.rfind("random: 6 episodes; endings: ", 0), 0u) << out;
        // The endings add up to this run's six.
        int total = 0;
        const std::string endings = out.substr(29, out.find(';', 29) - 29);
        for (std::size_t at = 0; at < endings.size();) {
            auto comma = endings.find(", ", at);
            const std::string part = endings.substr(at, comma - at);
            total += std::stoi(part.substr(part.rfind(' ') + 1));
            at = comma == std::string::npos ? endings.size() : comma + 2;
        }
        EXPECT_EQ(total, 6) << out;
    }
    db::SqlCipherBackend backend(file, s.password);
    auto statement = backend.open(true)->query(
        "SELECT count(*), min([Seed]), max([Seed]), min([Source]), max([Source]), "
        "(SELECT count(*) FROM [dataTrial]) FROM [dataConditions]",
        {});
    std::vector<db::Value> row;
    ASSERT_TRUE(statement->step(row));
    EXPECT_EQ(row[0], row[5]);  // every trial has its conditions
    // Each participant's trials record the seed of the generator that participant drew from.
    EXPECT_EQ(row[1].text(), std::to_string(lab::participantSeed(9, 0)));
    EXPECT_EQ(row[2].text(), std::to_string(lab::participantSeed(9, 1)));
    EXPECT_EQ(row[3].text() + row[4].text(), "randomrandom");
}

// Two scripted stations starting at once into one server study while another program holds the
// table they store their scenario content in: both wait for it and play every episode.
TEST(Simulate, TwoStationsIntoOneServerWaitForALockRatherThanGiveUp) {
    if (!testing::onServer()) GTEST_SKIP() << "runs in the server pass";
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
    auto holder = s.connect(false);
    s.holdWriteLock(*holder, "dataScenarioContent");
    std::vector<pid_t> stations;
    for (const char* seed : {"1", "2"}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto run = s.lab({"simulate", "--setting", "Clinic", "--participants", "1",
                              "--episodes", "2", "--seed", seed, "--server"});
            if (run.exit != 0) std::fprintf(stderr, "%s", run.err.c_str());
            ::_exit(run.exit);
        }
        stations.push_back(child);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    holder->execute("ROLLBACK");
    for (pid_t station : stations) {
        int status = 0;
        ASSERT_EQ(::waitpid(station, &status, 0), station);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(s.rows("SELECT * FROM [dataTrial]").size(), 4u);
    EXPECT_EQ(s.rows("SELECT DISTINCT [Checksum] FROM [dataScenarioContent]").size(), 1u);
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

// The entries of a folder, to see that a failed run left nothing beside them.
std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A run the program refuses (a scenario its check does not pass) removes the file it made, the
// default one under data/ or a new one --db names, with its lock file.
TEST(Simulate, ARunThatFailsRemovesTheFileItMade) {
    LabStudy s;
    s.execute(
        "UPDATE [tblDiseaseSymptom] SET [D2] = 140 WHERE rowid = (SELECT min(rowid) FROM "
        "[tblDiseaseSymptom] WHERE [Setting] = 'Clinic')");
    fs::create_directories(s.folder.root / "data");
    const auto before = entriesOf(s.folder.root / "data");
    auto run = s.lab({"simulate", "--setting", "Clinic", "--participants", "1", "--episodes", "1"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("which is removed"), std::string::npos) << run.err;
    EXPECT_EQ(entriesOf(s.folder.root / "data"), before);

    const fs::path file = s.dir / "new.db";
    run = s.lab({"simulate", "--setting", "Clinic", "--participants", "1", "--episodes", "1",
                 "--db", file.string()});
    EXPECT_EQ(run.exit, 1);
    EXPECT_NE(run.err.find("The run made " + file.string() + ", which is removed."),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(db::WriterLock::lockFileOf(file)));
}

// Runs `args` in a child process, stops it with `signal` once `ready` holds, and returns what
// the child printed to its error stream and its exit status.
std::pair<int, std::string> stopped(LabStudy& s, const std::vector<std::string>& args, int signal,
                                    const std::function<bool()>& ready) {
    int channel[2];
    if (::pipe(channel) != 0) return {-1, "no pipe"};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        auto run = s.lab(args);
        (void)!::write(channel[1], run.err.data(), run.err.size());
        ::_exit(run.exit);
    }
    ::close(channel[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(child, signal);
    std::string err;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) err.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), err};
}

// Ctrl-C or SIGTERM ends a run between two steps of the clock: a file the run made goes with
// its lock; a file that was there keeps what it held and what the run recorded until then.
TEST(Simulate, ASignalEndsTheRunRemovingTheFileItMadeAndKeepingOneThatWasThere) {
    LabStudy s;
    s.execute("UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 2");
    const fs::path made = s.dir / "made.db";
    const std::vector<std::string> many{"simulate",       "--setting",  "Clinic",
                                        "--participants", "1",          "--episodes",
                                        "100000",         "--strategy", "bayes"};
    auto args = many;
    args.insert(args.end(), {"--db", made.string()});
    auto [exit, err] = stopped(s, args, SIGINT, [&] { return fs::exists(made); });
    EXPECT_EQ(exit, 1) << err;
    EXPECT_NE(err.find("Interrupted by SIGINT."), std::string::npos) << err;
    EXPECT_NE(err.find("which is removed"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(made));
    EXPECT_FALSE(fs::exists(db::WriterLock::lockFileOf(made)));

    const fs::path kept = s.dir / "kept.db";
    auto first = s.lab({"simulate", "--setting", "Clinic", "--participants", "1", "--episodes", "2",
                        "--db", kept.string()});
    ASSERT_EQ(first.exit, 0) << first.err;
    const auto earlier = recorded(s, kept);
    args = many;
    args.insert(args.end(), {"--seed", "9", "--db", kept.string()});
    const auto started = std::chrono::steady_clock::now();
    std::tie(exit, err) = stopped(s, args, SIGTERM, [&] {
        return std::chrono::steady_clock::now() - started > std::chrono::seconds(1);
    });
    EXPECT_EQ(exit, 1) << err;
    EXPECT_NE(err.find("Interrupted by SIGTERM."), std::string::npos) << err;
    EXPECT_NE(err.find("stays in " + kept.string()), std::string::npos) << err;
    ASSERT_TRUE(fs::exists(kept));
    const auto after = recorded(s, kept);
    ASSERT_GT(after.size(), earlier.size());
    for (const auto& row : earlier)
        EXPECT_NE(std::find(after.begin(), after.end(), row), after.end());
}

}  // namespace
}  // namespace orvex
