// orvex-lab's export of a large study: one million events, built in one transaction, exported
// with the codebook through the tool's own path.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "bench.h"
#include "database/app_folder.h"
#include "database/postgres_backend.h"
#include "database/postgres_schema.h"
#include "database/sqlcipher_backend.h"
#include "lab/copy.h"
#include "lab/export.h"
#include "lab/replay.h"
#include "lab/simulate.h"
#include "lab/study.h"
#include "support/pg_server.h"

namespace {

using namespace orvex;
namespace fs = std::filesystem;

// The rows go in while the database file is being created, before the clock starts, so the printed
// seconds cover the export call alone and not the million inserts.
void exportMillionEvents() {
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-bench-lab-" + std::to_string(::getpid()));
    // The process id keeps two runs at once in separate folders. Ids are reused, though, so what
    // an interrupted run left under the same name is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string password = "Bench-pass";
    const fs::path file = dir / "data" / "OrvexData.db";
    // Subject, trial and event number are all cut from i by integer division: i = 123456 gives
    // subject p1, trial 23 and event key p123_456. Counting from 1 to 1,000,000 leaves a single
    // row for p10, the last one, with key p1000_000.
    db::SqlCipherBackend::create(
        file, password,
        db::schemaScript() +
            "\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
            "INSERT INTO [dataEvents] SELECT 'p' || (i / 100000) || printf('%02d', (i / 1000) % "
            "100) "
            "|| '_' || printf('%03d', i % 1000), 'p' || (i / 100000), (i / 1000) % 100, "
            "'2026-12-18', '09:30:00', '08:05', '75.0 ', 'AddSymptom', i % 7, "
            "'fever, \"high\"', i % 2, 'p01_00', '2026-12-18T08:30:00.000Z', i % 600 FROM n;");
    db::SqlCipherBackend backend(file, password);
    auto start = std::chrono::steady_clock::now();
    lab::exportRecorded(backend, dir / "export", {}, nullptr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("export-1m-events-s %.2f\n", seconds);
    fs::remove_all(dir);
}

// A thousand scripted episodes on the real screens and modules: ten participants of a hundred
// episodes each, the ideal participant's strategy, into a fresh database of the demo scenarios,
// written as the command writes a file it created itself. Then every session of it played
// again and compared, as orvex-lab replay does, in the same run.
void simulateThousandEpisodes() {
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-bench-simulate-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Patients");
    const std::string password = "Bench-pass";
    const fs::path file = dir / "data" / "OrvexData.db";
    db::SqlCipherBackend::create(file, password,
                                 db::schemaScript() + "\n" + db::demoContentScript());
    db::SqlCipherBackend backend(file, password, db::Durability::disposable);
    lab::SimulationPlan plan;
    plan.setting = "Clinic";
    // 10 participants of 100 episodes make the thousand. The fixed seed makes runs of the
    // benchmark comparable with each other.
    plan.participants = 10;
    plan.episodes = 100;
    plan.strategy = "bayes";
    plan.seed = 7;
    auto start = std::chrono::steady_clock::now();
    const lab::SimulationResult result = lab::simulate(backend, db::AppFolder{dir}, plan, nullptr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("simulate-episodes %d\n", result.episodes);
    // Scaled by the episodes actually reported, so the figure stays per thousand if the plan
    // changes: 500 episodes in 4 s print as 8.00. The floor of 1 avoids a division by zero when
    // none were played.
    const double simulated = seconds * 1000.0 / std::max(result.episodes, 1);
    std::printf("simulate-1000-episodes-s %.2f\n", simulated);

    int same = 0, sessions = 0;
    start = std::chrono::steady_clock::now();
    lab::withConnection(backend, true, [&](db::Connection& record) {
        // An empty choice takes in every session. One that does not replay the same only lowers
        // the first number of the "same" line; it neither stops the loop nor fails the benchmark.
        for (const lab::RecordedSession& session : lab::findSessions(record, {})) {
            ++sessions;
            same += lab::replaySession(record, session).same ? 1 : 0;
        }
    });
    // Divided by the episode count, not the session count, so that it has the same unit as the
    // simulation time and the two can be set against each other. Finding the sessions is part of
    // the measured time.
    const double replayed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000.0 /
        std::max(result.episodes, 1);
    std::printf("replay-sessions-same %d of %d\n", same, sessions);
    std::printf("replay-1000-episodes-s %.2f\n", replayed);
    std::printf("replay-to-simulate-ratio %.2f\n", replayed / std::max(simulated, 1e-9));
    fs::remove_all(dir);
}

// A study of 10,000 episodes as a recorded one is shaped: twenty participants of 500 trials in
// one scenario, each trial with its conditions, 25 events and the detail rows they name.
std::string tenThousandEpisodes() {
    // Builds one INSERT that crosses 10,000 trials (i from 0 to 9999) with count rows (j from 1 to
    // count), so a count of 25 stores 250,000 rows. The values are a SQL select list that may use
    // i and j, pasted in as text. No columns are named, so the list must match the table's columns
    // in number and order.
    auto perTrial = [](const std::string& table, int count, const std::string& values) {
        return "WITH RECURSIVE t(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM t WHERE i < 9999), "
               "k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM k WHERE j < " +
               std::to_string(count) + ") INSERT INTO [" + table + "] SELECT " + values +
               " FROM t, k;\n";
    };
    // Consecutive values of i go round the participants before the trial number rises: i = 4321 is
    // participant p1 (4321 % 20) in trial 217 (4321 / 20 + 1, in whole numbers). Trials therefore
    // run from 1 to 500.
    const std::string subject = "'p' || (i % 20)", trial = "(i / 20 + 1)";
    const std::string key = subject + " || printf('%02d', " + trial + ")";
    const std::string event = key + " || '_' || printf('%03d', j)";
    // These twenty rows run from p0 to p19, the same names that i % 20 yields below, so each trial
    // belongs to a listed participant.
    std::string script =
        "WITH RECURSIVE p(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM p WHERE i < 19) "
        "INSERT INTO [SubjectInfo] SELECT 'p' || i, 'Biology', 'Female', '23', '2026-12-18', "
        "'09:00:00', '' FROM p;\n"
        "WITH RECURSIVE p(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM p WHERE i < 19) "
        "INSERT INTO [SubjectSettings] SELECT 'p' || i, 'Clinic', 'a, b, c', 'd, e, f' FROM p;\n";
    script += perTrial("dataTrial", 1,
                       subject + ", 'Clinic', '2026-12-18', '09:00:00', " + trial +
                           ", 1, '0101', 'Flu', 2000, '09:05:00', '01:10', '00:05:00', 80.5, 3, "
                           "2, 1, 'Flu', '0.50', '0.50', '0.40', '0.40', 'Rest', 'Rest', '0.30', "
                           "'0.30', NULL, NULL, 12.5, 'Saved', 1, '2026-12-18T09:00:00.000Z', "
                           "'2026-12-18T09:05:00.000Z'");
    script += perTrial("dataConditions", 1,
                       subject + ", " + trial + ", " + subject +
                           ", 'Clinic', 'Medium', 60, 4, 8, 0, 2000, 1, 1, 10, 100, 50, 1, 0, 0, "
                           "1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 1, 'abc', '1.0.0', "
                           "'station', '7', 'participant'");
    // The event number is j, from 001 to 025. The detail tables below build their keys from the
    // same expression, so their counts must stay at or under 25 for each detail row to name an
    // event stored here.
    script += perTrial("dataEvents", 25,
                       event + ", " + subject + ", " + trial +
                           ", '2026-12-18', '09:01:00', '08:05', '75.0 ', 'AddSymptom', j, "
                           "'fever', j % 2, " +
                           key + " || '_01', '2026-12-18T09:01:00.000Z', j");
    script += perTrial("dataGetTests", 5,
                       event + ", j, j, 'Test' || j, 'Present', " + subject + ", " + trial +
                           ", j, '2026-12-18T09:01:00.000Z'");
    script += perTrial("dataGetSymptoms", 6, event + ", 'fever', 1, 0, " + subject + ", " + trial);
    script += perTrial("dataTreatments", 2,
                       event + ", j, 'Rest', 1, 0.3, 0, 0.1, " + subject + ", " + trial);
    script += perTrial("dataHypotheses", 8,
                       event + ", j, j % 4, 4, 'Flu', 25, " + subject + ", " + trial);
    // Keyed by a two-digit state number instead of an event number. The events above all refer to
    // state _01, which is the first of the three rows made here.
    script +=
        perTrial("dataHypothesisState", 3,
                 key + " || '_' || printf('%02d', j), 40, 30, 20, 10, " + subject + ", " + trial);
    return script;
}

// Whole and filtered exports of one study, as a ratio: the filter picks every trial, so both
// write the same rows and the ratio is the cost of choosing them. The study marks no pilot, so
// an export without pilots writes every row too, and its ratio is the cost of looking them up.
void exportBoth(db::Backend& backend, const fs::path& dir, const std::string& prefix) {
    fs::create_directories(dir);
    // Each export gets a subfolder of its own, so none meets the files of another, and returns its
    // wall-clock seconds.
    auto seconds = [&](const char* name, const lab::ExportChoice& choice) {
        const auto start = std::chrono::steady_clock::now();
        lab::exportRecorded(backend, dir / name, choice, nullptr);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The unfiltered export runs first and is the denominator of both ratios: 2.0 s whole and 2.1
    // s filtered print as 1.05.
    const double whole = seconds("whole", {});
    const double filtered = seconds("setting", {{}, {"Clinic"}});
    // One participant of twenty is 500 of the 10,000 trials. As it writes far fewer rows than the
    // whole export, it is printed in seconds and not as a ratio.
    const double subject = seconds("subject", {{"p1"}, {}});
    lab::ExportChoice noPilots;
    noPilots.withoutPilots = true;
    const double withoutPilots = seconds("no-pilots", noPilots);
    std::printf("%sexport-whole-s %.2f\n", prefix.c_str(), whole);
    std::printf("%sexport-filtered-s %.2f\n", prefix.c_str(), filtered);
    std::printf("%sexport-filtered-ratio %.2f\n", prefix.c_str(), filtered / whole);
    std::printf("%sexport-one-subject-s %.2f\n", prefix.c_str(), subject);
    std::printf("%sexport-no-pilots-ratio %.2f\n", prefix.c_str(), withoutPilots / whole);
}

// Measures the same study twice, first in the encrypted file and then copied to a PostgreSQL
// server started for the purpose. The "pg-" prefix tells the second set of lines from the first.
void exportFiltered() {
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-bench-filter-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string password = "Bench-pass";
    const fs::path file = dir / "data" / "OrvexData.db";
    db::SqlCipherBackend::create(file, password, db::schemaScript() + "\n" + tenThousandEpisodes());
    db::SqlCipherBackend backend(file, password);
    exportBoth(backend, dir / "file", "");

    // mkdtemp replaces the X's in place, so this must be a writable array; afterwards it holds the
    // path of the new folder. If no folder can be made, the server half is left out and prints
    // nothing.
    char name[] = "/tmp/orvex-pg-bench-XXXXXX";
    if (::mkdtemp(name)) {
        try {
            // Declared before the backend that connects to it, so it is destroyed after that
            // backend, also when an exception leaves the block.
            testing::PgServer server(name);
            // The orvex database does not exist yet, so this short-lived connection goes to the
            // server's own postgres database to create it.
            db::PostgresBackend(testing::serverSettings(name, "postgres"))
                .open(false)
                ->execute("CREATE DATABASE orvex");
            db::PostgresBackend pg(testing::serverSettings(name, "orvex"));
            // The tables have to be there before the copy. "SELECT 1;" adds no rows, so the
            // study's content comes from copyStudy.
            db::preparePostgresDatabase(pg, "SELECT 1;");
            lab::copyStudy(backend, {&pg, pg.describe(), true});
            exportBoth(pg, dir / "server", "pg-");
        } catch (const std::exception& e) {
            // A server that cannot be started or filled costs only its own figures: the reason is
            // printed, and the file's results above stand.
            std::printf("pg-export-filtered-ratio n/a (%s)\n", e.what());
        }
    }
    fs::remove_all(dir);
}

// These objects matter for their constructors, which add to the registry before main runs. The
// name given here is what main compares with the command line, and a whole function runs for it:
// export-filtered-ratio prints all the export lines, the server's included.
bench::Register exportBench("export-1m-events-s", exportMillionEvents);
bench::Register filteredBench("export-filtered-ratio", exportFiltered);
bench::Register simulateBench("simulate-1000-episodes-s", simulateThousandEpisodes);

}  // namespace
