/*
 * Gives each test a database of its own, either an encrypted file or a database on the shared test
 * server. The constructor picks the backend through onServer(), loads the schema and content, and
 * puts db::Database on top; the destructor takes this apart in reverse. The remaining methods hide
 * the difference between the backends or reach the data directly.
 */
#include "support/test_database.h"

#include <fstream>

#include <atomic>
#include <unistd.h>

#include "database/postgres_backend.h"
#include "database/postgres_schema.h"
#include "support/pg_server.h"

namespace orvex::testing {

namespace {
std::filesystem::path freshDirectory() {
    // The process id separates test programs running side by side, the counter the fixtures within
    // one: process 4711 gets orvex-test-4711-0, then orvex-test-4711-1. Ids are reused, so a
    // leftover folder is cleared first.
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("orvex-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Patients");
    return dir;
}

std::string freshServerDatabase() {
    static std::atomic<int> counter{0};
    return "orvex_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

// Names made here of digits and letters only; quoted all the same.
void onMaintenanceDatabase(const std::string& statement) {
    // A database can be neither created nor dropped from a connection to itself, hence the
    // separate one to "postgres".
    db::PostgresBackend admin(serverSettings(sharedServerSocket(), "postgres"));
    admin.open(false)->execute(statement);
}
}  // namespace

void writePrivateFile(const std::filesystem::path& file, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before the permissions change.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TestDatabase::TestDatabase(const char* content, std::uint64_t seed)
    : dir(freshDirectory()), folder{dir}, random(seed) {
    if (onServer()) {
        server = true;
        serverDatabase = freshServerDatabase();
        onMaintenanceDatabase("CREATE DATABASE \"" + serverDatabase + "\"");
        auto pg = std::make_unique<db::PostgresBackend>(
            serverSettings(sharedServerSocket(), serverDatabase));
        db::preparePostgresDatabase(*pg, content ? content : db::demoContentScript());
        backend = std::move(pg);
    } else {
        std::string script =
            db::schemaScript() + "\n" + (content ? content : db::demoContentScript());
        db::SqlCipherBackend::create(folder.databaseFile(), password, script);
        backend = std::make_unique<db::SqlCipherBackend>(folder.databaseFile(), password);
    }
    database = std::make_unique<db::Database>(*backend, host);
}

TestDatabase::~TestDatabase() {
    // The Database refers to the backend and must go before it; both go before the database is
    // dropped. FORCE then cuts any connection still open.
    database.reset();
    backend.reset();
    if (server) {
        try {
            onMaintenanceDatabase("DROP DATABASE IF EXISTS \"" + serverDatabase +
                                  "\" WITH (FORCE)");
        } catch (const std::exception&) {
            // The server is gone (a test stopped it): its folder goes with it.
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void TestDatabase::holdWriteLock(db::Connection& connection, const std::string& table) {
    if (server) {
        // LOCK TABLE lasts only as long as its transaction, so the caller's rollback frees it.
        // Plain reads still pass.
        connection.execute("BEGIN");
        connection.execute("LOCK TABLE [" + table + "] IN EXCLUSIVE MODE");
    } else {
        // SQLite has one write lock for the whole file, so the table plays no part here.
        connection.execute("BEGIN IMMEDIATE");
    }
}

std::string TestDatabase::lockDescription(const std::string& table) const {
    return server ? "could not obtain lock on relation \"" + table + "\"" : "database is locked";
}

std::vector<Row> TestDatabase::rows(const std::string& sql, const std::vector<db::Value>& params) {
    auto connection = backend->open(true);
    auto statement = connection->query(sql, params);
    std::vector<Row> out;
    std::vector<db::Value> values;
    while (statement->step(values)) {
        Row row;
        // Keyed by column name: if a join returns the same name twice, the later column wins.
        for (std::size_t i = 0; i < values.size(); ++i) row[statement->columns()[i]] = values[i];
        out.push_back(std::move(row));
    }
    return out;
}

void TestDatabase::execute(const std::string& sql, const std::vector<db::Value>& params) {
    backend->open(false)->execute(sql, params);
}

}  // namespace orvex::testing
