// A temporary application folder with a fresh encrypted database, a ScriptedHost and a seeded
// generator: what every test that reaches the database starts from. With ORVEX_TEST_PG set (the
// test run's second pass) the database is a fresh one on the test server instead, so the same
// tests run against both backends.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/random.h"
#include "database/app_folder.h"
#include "database/database.h"
#include "database/sqlcipher_backend.h"
#include "ui/scripted_host.h"

// A test of what only the file does (its folder, journal, pages, password): the server pass
// skips it, and shows the server's own behaviour in tests of its own.
#define ORVEX_FILE_ONLY()                                                                     \
    do {                                                                                      \
        if (::orvex::testing::onServer()) GTEST_SKIP() << "a behaviour of the database file"; \
    } while (false)

namespace orvex::testing {

bool onServer();

// Writes an orvex.conf (or any file with a secret) as the program writes one: its owner only.
void writePrivateFile(const std::filesystem::path& file, const std::string& text);

using Row = std::map<std::string, db::Value>;

class TestDatabase {
public:
    // The schema with the demo content, or with only the given content script.
    static constexpr const char* demo = nullptr;
    explicit TestDatabase(const char* content = demo, std::uint64_t seed = 12345);
    virtual ~TestDatabase();

    std::filesystem::path dir;
    db::AppFolder folder;
    std::string password = "Test-pass1";
    ui::ScriptedHost host;
    Random random;
    bool server = false;         // the database is on the test server, not in the file
    std::string serverDatabase;  // its name there
    std::unique_ptr<db::Backend> backend;
    std::unique_ptr<db::Database> database;

    // A connection of another program to the same database.
    std::unique_ptr<db::Connection> connect(bool readOnly = false) {
        return backend->open(readOnly);
    }
    // Makes `connection` hold what keeps every other writer of `table` out until it rolls back:
    // the file's write lock, or the server's EXCLUSIVE lock of the table.
    void holdWriteLock(db::Connection& connection, const std::string& table);
    // The engine's description of a lock conflict on `table`, as the lock question shows it.
    std::string lockDescription(const std::string& table) const;

    // Direct access to the database, beside the system's own table access.
    std::vector<Row> rows(const std::string& sql, const std::vector<db::Value>& params = {});
    void execute(const std::string& sql, const std::vector<db::Value>& params = {});
};

}  // namespace orvex::testing
