// A temporary application folder with a fresh encrypted database, a ScriptedHost and a seeded
// generator: what every test that reaches the database starts from.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "database/app_folder.h"
#include "database/database.h"
#include "database/sqlcipher_backend.h"
#include "ui/scripted_host.h"

namespace orvex::testing {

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
    std::unique_ptr<db::SqlCipherBackend> backend;
    std::unique_ptr<db::Database> database;

    // Direct access to the database file, beside the system's own table access.
    std::vector<Row> rows(const std::string& sql, const std::vector<db::Value>& params = {});
    void execute(const std::string& sql, const std::vector<db::Value>& params = {});
};

}  // namespace orvex::testing
