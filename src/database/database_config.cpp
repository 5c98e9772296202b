#include "database/database_config.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include "core/convert.h"
#include "database/postgres_schema.h"
#include "database/schema_upgrade.h"
#include "database/sqlcipher_backend.h"

namespace orvex::db {
namespace {

std::map<std::string, std::string> databaseSection(const std::filesystem::path& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    if (!in) return values;  // a first start: prepareAppFolder writes it
    std::string line, section;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string text = trimmed(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        if (text.front() == '[' && text.back() == ']') {
            section = lowerCase(trimmed(text.substr(1, text.size() - 2)));
            continue;
        }
        auto equals = text.find('=');
        if (section != "database" || equals == std::string::npos) continue;
        values[lowerCase(trimmed(text.substr(0, equals)))] = trimmed(text.substr(equals + 1));
    }
    return values;
}

}  // namespace

DatabaseConfig readDatabaseConfig(const std::filesystem::path& file) {
    auto values = databaseSection(file);
    DatabaseConfig config;
    std::string backend = lowerCase(values["backend"]);
    if (backend.empty() || backend == "sqlcipher") return config;
    if (backend != "postgresql")
        throw std::runtime_error("Unknown backend = " + values["backend"] +
                                 " in section [database] of " + file.string() +
                                 " (known: sqlcipher, postgresql).");
    config.kind = DatabaseConfig::Kind::Server;
    config.server.host = values["host"];
    config.server.port = values["port"];
    config.server.dbname = values["dbname"];
    config.server.user = values["user"];
    config.server.password = values["password"];
    config.server.sslmode = values["sslmode"];
    config.server.service = values["service"];
    return config;
}

std::unique_ptr<Backend> openConfiguredDatabase(const AppFolder& folder) {
    DatabaseConfig config = readDatabaseConfig(folder.configFile());
    if (config.kind == DatabaseConfig::Kind::Server) {
        auto backend = std::make_unique<PostgresBackend>(std::move(config.server));
        preparePostgresDatabase(*backend, demoContentScript());
        return backend;
    }
    auto backend =
        std::make_unique<SqlCipherBackend>(folder.databaseFile(), prepareAppFolder(folder));
    bringUpToDate(*backend, folder.databaseFile());
    return backend;
}

}  // namespace orvex::db
