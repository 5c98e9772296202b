// A whole run of the system with no display: a temporary application folder with a fresh
// encrypted database, a ScriptedHost, a seeded generator and the App itself.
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
#include "shell/app.h"
#include "ui/scripted_host.h"

namespace orvex::testing {

using Row = std::map<std::string, db::Value>;

class TestApp {
public:
    // The schema with the demo content, or with only the given content script.
    static constexpr const char* demo = nullptr;
    explicit TestApp(const char* content = demo, std::uint64_t seed = 12345);
    ~TestApp();

    std::filesystem::path dir;
    db::AppFolder folder;
    std::string password = "Test-pass1";
    ui::ScriptedHost host;
    Random random;
    std::unique_ptr<db::SqlCipherBackend> backend;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<App> app;

    // Direct access to the database file, beside the system's own table access.
    std::vector<Row> rows(const std::string& sql, const std::vector<db::Value>& params = {});
    void execute(const std::string& sql, const std::vector<db::Value>& params = {});

    // Logs in as the system's login screen would be answered: name and scenario, and for a new
    // name the subject screen filled in with valid answers.
    void scriptLogin(const std::string& name, const std::string& scenario);
};

}  // namespace orvex::testing
