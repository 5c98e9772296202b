/*
 * Turns the settings in the configuration file into a backend ready for its first use.
 * openConfiguredDatabase reads the choice first, then either fills a server's database or prepares
 * the application folder and upgrades its file. Both branches end with the same completeness check
 * before the caller gets the backend.
 */
#include "database/database_config.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include "core/convert.h"
#include "database/app_folder.h"
#include "database/completeness.h"
#include "database/postgres_schema.h"
#include "database/schema_upgrade.h"
#include "database/sqlcipher_backend.h"

namespace orvex::db {
DatabaseConfig readDatabaseConfig(const std::filesystem::path& file) {
    // A first start has no orvex.conf yet: prepareAppFolder writes one for the file.
    auto values = readDatabaseSection(file).value_or(std::map<std::string, std::string>{});
    DatabaseConfig config;
    // operator[] yields an empty string for a missing key, so an empty map ends in the default
    // return below, with kind still File.
    std::string backend = lowerCase(values["backend"]);
    if (backend.empty() || backend == "sqlcipher") return config;
    if (backend != "postgresql")
        throw std::runtime_error("Unknown backend = " + values["backend"] +
                                 " in section [database] of " + file.string() +
                                 " (known: sqlcipher, postgresql).");
    // From here a key that was left out is passed on as an empty string.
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

namespace {

// A database a cut-off copy left half-filled is refused; one out of reach is left for the
// first use to report, with its Retry.
void refuseIncompleteDatabase(Backend& backend, const std::string& name) {
    std::unique_ptr<Connection> connection;
    try {
        connection = backend.open(true);
    } catch (const EngineError&) {
        return;
    }
    // Only engine errors are absorbed; another exception from refuseIncomplete passes through and
    // stops the start.
    try {
        refuseIncomplete(*connection, name);
    } catch (const EngineError&) {
    }
}

}  // namespace

std::unique_ptr<Backend> openConfiguredDatabase(const AppFolder& folder) {
    DatabaseConfig config = readDatabaseConfig(folder.configFile());
    if (config.kind == DatabaseConfig::Kind::Server) {
        auto backend = std::make_unique<PostgresBackend>(std::move(config.server));
        // Runs before the completeness check, so that an empty database has its schema and content
        // by the time it is judged.
        preparePostgresDatabase(*backend, demoContentScript());
        refuseIncompleteDatabase(*backend, backend->describe());
        return backend;
    }
    // prepareAppFolder runs as an argument, so its work is done before the backend is constructed.
    auto backend =
        std::make_unique<SqlCipherBackend>(folder.databaseFile(), prepareAppFolder(folder));
    backend->setPasswordSource(folder.configFile());
    bringUpToDate(*backend, folder.databaseFile());
    refuseIncompleteDatabase(*backend, folder.databaseFile().string());
    return backend;
}

}  // namespace orvex::db
