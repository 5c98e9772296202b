// The cost of recording one event: open the database, add one dataEvents row, close it again,
// on the encrypted file against a plain SQLite file going through the same table access, and
// beside it the disk's own cost of making one small write durable.
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "bench.h"
#include "core/random.h"
#include "database/app_folder.h"
#include "database/database.h"
#include "database/postgres_backend.h"
#include "database/postgres_schema.h"
#include "database/sqlcipher_backend.h"
#include "support/pg_server.h"
#include "ui/scripted_host.h"

#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

using namespace orvex;

// Lets recordEvents run unchanged on an unencrypted file: it offers the same db::Backend
// interface, and only the way a connection is opened differs from the encrypted case.
class PlainBackend : public db::Backend {
public:
    explicit PlainBackend(std::filesystem::path file) : file_(std::move(file)) {}
    // The caller's flag is dropped: openPlain receives false whichever kind of connection was
    // asked for.
    std::unique_ptr<db::Connection> open(bool) override {
        return db::SqlCipherBackend::openPlain(file_, false);
    }

private:
    std::filesystem::path file_;
};

// Makes count complete stores through the backend and returns one duration for each, in order. The
// host, the random source and the Database are built before the first clock reading, so their
// set-up is in no sample. The count has to be above zero when the result goes to medianMs, which
// reads an element even from an empty set.
std::vector<std::chrono::nanoseconds> recordEvents(db::Backend& backend, int count) {
    ui::ScriptedHost host;
    Random random(1);
    db::Database database(backend, host);
    std::vector<std::chrono::nanoseconds> samples;
    for (int i = 0; i < count; ++i) {
        // The sample runs from before openTable until after closeDatabase, so it includes opening
        // and closing as well as the insert. Moving either one outside would measure the insert
        // alone.
        auto start = std::chrono::steady_clock::now();
        auto rs = database.openTable("dataEvents", false, "Recording event Testing");
        rs.addNew();
        // Numbered across calls: on the server one trial's event numbers are unique.
        static int serial = 0;
        // The counter is shared by both files and the server. If event-write runs first, its
        // warm-ups take 1 to 5 and 6 to 10, the first plain round 11 to 50 and the first encrypted
        // round 51 to 90, so one file's numbers have gaps.
        rs.setField("EventID", "bench01_" + std::to_string(++serial));
        rs.setField("Subject", "bench");
        rs.setField("Trial", 1);
        rs.setField("Date", "2026-12-18");
        rs.setField("Time", "10:00:00");
        rs.setField("SimTime", "01:00");
        rs.setField("Health", "75.0 ");
        rs.setField("Action", "Testing");
        rs.setField("ActionNum", 1);
        rs.setField("Input", "TestPosition1");
        rs.setField("Output", true);
        rs.setField("DiagnosisID", "bench01_00");
        rs.update();
        rs.close();
        database.closeDatabase();
        samples.push_back(std::chrono::steady_clock::now() - start);
    }
    return samples;
}

// One write of a small file and one fdatasync of it, in the folder of the database.
std::vector<std::chrono::nanoseconds> syncs(const std::filesystem::path& dir, int count) {
    auto file = dir / "sync-probe";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::chrono::nanoseconds> samples;
    // An empty result means the probe file could not be opened. The caller has to test for it
    // before asking for a median, and then leaves the fdatasync line out.
    if (fd < 0) return samples;
    // The same 512 bytes at offset 0 are overwritten each time, so after the first pass the file
    // no longer grows and the sync has no new length to make durable.
    char block[512] = {};
    for (int i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        (void)!::pwrite(fd, block, sizeof block, 0);
        ::fdatasync(fd);
        samples.push_back(std::chrono::steady_clock::now() - start);
    }
    ::close(fd);
    std::filesystem::remove(file);
    return samples;
}

orvex::bench::Register eventWrite("event-write", [] {
    // The process id in the folder name keeps two runs at the same time from sharing database
    // files.
    auto dir =
        std::filesystem::temp_directory_path() / ("orvex-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto encrypted = dir / "encrypted.db";
    auto plain = dir / "plain.db";
    db::SqlCipherBackend::create(encrypted, "bench-pass", db::schemaScript());
    db::SqlCipherBackend::create(plain, "", db::schemaScript());
    db::SqlCipherBackend encryptedBackend(encrypted, "bench-pass");
    PlainBackend plainBackend(plain);
    // Five rounds of 40 give 200 samples for each backend, and medianMs picks the sorted element
    // at index 100.
    const int rounds = 5, perRound = 40;
    std::vector<std::chrono::nanoseconds> encryptedSamples, plainSamples, syncSamples;
    recordEvents(encryptedBackend, 5);  // warm up: the key is derived once per run
    // The durations of both warm-ups are discarded, so the first, untypical stores do not enter
    // the medians.
    recordEvents(plainBackend, 5);
    for (int round = 0; round < rounds; ++round) {  // interleaved, so both see the same disk
        for (auto s : recordEvents(plainBackend, perRound)) plainSamples.push_back(s);
        for (auto s : recordEvents(encryptedBackend, perRound)) encryptedSamples.push_back(s);
        for (auto s : syncs(dir, perRound)) syncSamples.push_back(s);
    }
    double encryptedMs = orvex::bench::medianMs(encryptedSamples);
    double plainMs = orvex::bench::medianMs(plainSamples);
    std::printf("event-write-encrypted-ms %.3f\n", encryptedMs);
    std::printf("event-write-plain-ms %.3f\n", plainMs);
    // Encrypted over plain: medians of 6.0 ms and 5.0 ms would print 1.20, a fifth more time per
    // event for the encryption.
    std::printf("event-write-ratio %.2f\n", encryptedMs / plainMs);
    std::printf("event-write-ms %.3f\n", encryptedMs);
    if (!syncSamples.empty())
        std::printf("fdatasync-ms %.3f\n", orvex::bench::medianMs(syncSamples));
    std::filesystem::remove_all(dir);
});

// A server of this machine, started in `dir`, with an empty study database on it.
struct BenchServer {
    // The backend names the database orvex before that database exists, so it must not be used
    // until the body has created it.
    explicit BenchServer(const char* dir)
        : server(dir, true, true), backend(testing::serverSettings(dir, "orvex")) {
        // CREATE DATABASE has to be sent from a database that is already there, hence the separate
        // backend on postgres. It and its connection are temporaries that end with this statement,
        // before the new database is prepared.
        db::PostgresBackend(testing::serverSettings(dir, "postgres"))
            .open(false)
            ->execute("CREATE DATABASE orvex");
        db::preparePostgresDatabase(backend, "SELECT 1;");
    }
    // Declared before the backend because members are built in this order and destroyed in
    // reverse: the server outlives the backend that talks to it.
    testing::PgServer server;
    db::PostgresBackend backend;
};

// The same event on a PostgreSQL server of this machine, reached through its Unix socket: a
// new connection per use, as the rule is, and a durable commit (the server syncs its log).
orvex::bench::Register pgEventWrite("pg-event-write", [] {
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/orvex-pg-bench-XXXXXX";
    if (!::mkdtemp(name)) return;
    try {
        BenchServer bench(name);
        db::PostgresBackend& backend = bench.backend;
        recordEvents(backend, 5);
        std::vector<std::chrono::nanoseconds> samples;
        for (int round = 0; round < 5; ++round)
            for (auto s : recordEvents(backend, 40)) samples.push_back(s);
        // Empty is meant loosely: the table holds 5 events at the first sample and 204 just before
        // the last.
        const double emptyMs = orvex::bench::medianMs(samples);
        std::printf("pg-event-write-ms %.3f\n", emptyMs);
        // The same store beside 200,000 events of other participants: a store reads none of
        // the rows already there, so it costs what it costs on an empty table.
        backend.open(false)->execute(
            "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [Action]) SELECT 'other' "
            "|| (i / 1000) || '_' || (i % 1000), 'other' || (i / 1000), 1, 'Testing' FROM "
            "generate_series(1, 200000) AS i");
        // Refreshes the planner's statistics after the bulk insert, so the stores that follow are
        // planned for the large table and not for the few hundred rows of before.
        backend.open(false)->execute("ANALYZE");
        // Without this the second median would mix in the 200 samples taken on the small table.
        samples.clear();
        for (int round = 0; round < 5; ++round)
            for (auto s : recordEvents(backend, 40)) samples.push_back(s);
        const double fullMs = orvex::bench::medianMs(samples);
        std::printf("pg-event-write-200k-ms %.3f\n", fullMs);
        std::printf("pg-event-write-200k-ratio %.2f\n", fullMs / emptyMs);
    } catch (const std::exception& e) {
        // A server that does not start, or a store that throws, becomes an n/a line and the
        // remaining benchmarks can still run.
        std::printf("pg-event-write-ms n/a (%s)\n", e.what());
    }
});

// Eight stations, each a process recording trials and events of its own participant into one
// server for a minute (ORVEX_BENCH_STATION_SECONDS to change it): every row a station was told
// was stored must be there, with no trial or event number twice and no dialog.
orvex::bench::Register pgStations("pg-stations", [] {
    const char* secondsText = std::getenv("ORVEX_BENCH_STATION_SECONDS");
    // An unset and an empty variable both mean 60 seconds.
    const int seconds = secondsText && *secondsText ? std::atoi(secondsText) : 60;
    constexpr int stations = 8;
    char name[] = "/tmp/orvex-pg-bench-XXXXXX";
    if (!::mkdtemp(name)) return;
    try {
        BenchServer bench(name);
        db::PostgresBackend& backend = bench.backend;
        std::vector<pid_t> children;
        std::vector<int> reports;
        for (int s = 0; s < stations; ++s) {
            int fds[2];
            if (::pipe(fds) != 0) return;
            pid_t child = ::fork();
            if (child == 0) {
                ::close(fds[0]);
                FILE* out = ::fdopen(fds[1], "w");
                // The exit code is the station's verdict: 0 for a clean run, 3 if the host showed
                // anything, 4 if an exception escaped.
                int code = 0;
                try {
                    ui::ScriptedHost host;
                    Random random(static_cast<std::uint64_t>(s) + 1);
                    db::Database database(backend, host);
                    std::string subject = "station" + std::to_string(s);
                    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
                    // The deadline is tested only between trials, so a trial once begun gets its
                    // 20 events and a station may run slightly past the end.
                    for (int trial = 1; std::chrono::steady_clock::now() < end; ++trial) {
                        {
                            auto rs = database.openTable("dataTrial", false,
                                                         "Recording pre-trial information");
                            rs.addNew();
                            rs.setField("Subject", subject);
                            rs.setField("Trial", trial);
                            rs.update();
                            rs.close();
                            database.closeDatabase();
                        }
                        // Reported only after the row was updated and the database closed, so the
                        // line stands for a store the station believes complete. The E lines below
                        // follow the same rule.
                        std::fprintf(out, "T\n");
                        for (int e = 1; e <= 20; ++e) {
                            char id[64];
                            // Station 3, trial 7, event 12 gives station307_012. Nothing separates
                            // station and trial, so the ids stay distinct only while the station
                            // number has one digit: station 11 with trial 7 would equal station 1
                            // with trial 107.
                            std::snprintf(id, sizeof id, "%s%02d_%03d", subject.c_str(), trial, e);
                            auto rs =
                                database.openTable("dataEvents", false, "Recording event Testing");
                            rs.addNew();
                            rs.setField("EventID", id);
                            rs.setField("Subject", subject);
                            rs.setField("Trial", trial);
                            rs.update();
                            rs.close();
                            database.closeDatabase();
                            std::fprintf(out, "E %s\n", id);
                        }
                    }
                    if (!host.shown.empty()) code = 3;
                } catch (...) {
                    code = 4;
                }
                // _exit does not flush stdio, so the last buffered lines would be lost without
                // this. It is used because a normal return would run the destructors of the server
                // object, which belongs to the parent.
                std::fflush(out);
                ::_exit(code);
            }
            ::close(fds[1]);
            children.push_back(child);
            reports.push_back(fds[0]);
        }
        std::size_t trials = 0, failedStations = 0;
        std::set<std::string> events;
        for (int s = 0; s < stations; ++s) {
            FILE* in = ::fdopen(reports[s], "r");
            char line[128];
            // The loop ends when the station exits. That works because the parent closes its write
            // end before the next fork, so no later station inherits a copy that would hold the
            // pipe open.
            while (std::fgets(line, sizeof line, in)) {
                std::string text(line);
                // Removes the newline that fgets keeps, so that a trial line compares equal to T.
                text.pop_back();
                if (text == "T")
                    ++trials;
                else
                    events.insert(text.substr(2));
            }
            std::fclose(in);
            int status = 0;
            ::waitpid(children[s], &status, 0);
            // A station killed by a signal has no exit code and counts as failed too.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failedStations;
        }
        // Opened after every station has been waited for, so the queries below see a table nobody
        // is still writing to.
        auto reader = backend.open(true);
        // Returns the first column of the first row, or -1 if the query yields no row.
        auto count = [&](const std::string& sql) {
            std::vector<db::Value> row;
            auto statement = reader->query(sql, {});
            return statement->step(row) ? row[0].integer() : -1;
        };
        std::set<std::string> stored;
        {
            auto statement = reader->query("SELECT [EventID] FROM [dataEvents]", {});
            std::vector<db::Value> row;
            while (statement->step(row)) stored.insert(row[0].text());
        }
        std::size_t lost = 0;
        // One direction only: an id reported but not stored is lost, while a stored row that was
        // never reported is no loss.
        for (const auto& id : events) lost += stored.count(id) ? 0 : 1;
        // Trial lines carry no id, so trials can be compared by number only, not row by row as the
        // events are.
        long long storedTrials = count("SELECT count(*) FROM [dataTrial]");
        // Counts numbers, not surplus rows: an event id stored three times adds 1.
        long long duplicates =
            count(
                "SELECT count(*) FROM (SELECT [Subject], [Trial] FROM [dataTrial] GROUP BY "
                "[Subject], [Trial] HAVING count(*) > 1) AS d") +
            count(
                "SELECT count(*) FROM (SELECT [EventID] FROM [dataEvents] GROUP BY [EventID] "
                "HAVING count(*) > 1) AS d");
        std::printf("pg-stations-seconds %d\n", seconds);
        // Distinct reported events over the planned seconds, without trials: 24,000 events in 60
        // seconds print 400.0.
        std::printf("pg-stations-events-per-second %.1f\n",
                    static_cast<double>(events.size()) / seconds);
        std::printf("pg-stations-rows-lost %zu\n",
                    lost + (storedTrials >= 0 && static_cast<std::size_t>(storedTrials) >= trials
                                ? 0
                                : trials - static_cast<std::size_t>(storedTrials)));
        std::printf("pg-stations-duplicate-numbers %lld\n", duplicates);
        std::printf("pg-stations-with-a-dialog-or-error %zu\n", failedStations);
    } catch (const std::exception& e) {
        std::printf("pg-stations n/a (%s)\n", e.what());
    }
});

}  // namespace
