/*
 * Opens the database a command works on and turns failures on the way into LabError messages. The
 * Study constructor reads the folder's configuration, then follows one of two paths: a server,
 * whose schema version is only checked, or a file, which is brought up to date. The file path
 * takes its password from filePassword, which can also be called without a Study. withConnection
 * runs work on a backend and repeats an attempt that met a lock.
 */
#include "lab/study.h"

#include <chrono>
#include <thread>

#include "database/database_config.h"
#include "database/postgres_schema.h"
#include "database/schema_upgrade.h"

namespace orvex::lab {

namespace fs = std::filesystem;

namespace {

void requireConfig(const db::AppFolder& folder) {
    if (!fs::exists(folder.configFile()))
        throw LabError("There is no " + folder.configFile().string() +
                       ": orvex-lab works on the application folder of a study, whose "
                       "orvex.conf holds the database password. The first start of orvex, or "
                       "orvex --setup, makes that folder; orvex-lab --version names it.");
}

db::DatabaseConfig configOf(const db::AppFolder& folder) {
    try {
        return db::readDatabaseConfig(folder.configFile());
    } catch (const std::exception& e) {
        throw LabError(e.what());
    }
}

}  // namespace

// On a server folder the password is read straight from the [database] section, where an empty one
// is an error; only a file folder goes through prepareAppFolder.
std::string filePassword(const db::AppFolder& folder) {
    requireConfig(folder);
    if (configOf(folder).kind == db::DatabaseConfig::Kind::Server) {
        auto values = db::readDatabaseSection(folder.configFile());
        // A missing section, a missing entry and an empty entry all end as an empty string, so the
        // one check below covers them.
        std::string password = values ? (*values)["password"] : std::string();
        if (password.empty())
            throw LabError(
                "A database file on this server's folder is made and opened with the "
                "password of " +
                folder.configFile().string() +
                ", which gives none: add password = ... to its section [database].");
        return password;
    }
    try {
        // With orvex.conf present this only reads the password; nothing is created.
        return db::prepareAppFolder(folder);
    } catch (const std::exception& e) {
        throw LabError(e.what());
    }
}

Study::Study(db::AppFolder appFolder, fs::path databaseFile, db::Durability durability,
             bool resolvingNames)
    : folder(std::move(appFolder)) {
    requireConfig(folder);
    db::DatabaseConfig config = configOf(folder);
    // A given databaseFile wins over a server configuration, so a lab on a server can still open a
    // file.
    if (databaseFile.empty() && config.kind == db::DatabaseConfig::Kind::Server) {
        auto server = std::make_unique<db::PostgresBackend>(std::move(config.server));
        name_ = server->describe();
        int version = 0;
        try {
            // Opened read-only, since an older server schema is reported or tolerated here but not
            // upgraded.
            version = db::postgresSchemaVersion(*server->open(true));
        } catch (const db::EngineError& e) {
            throw LabError("Cannot reach the " + name_ + ": error " + e.codeText() + ": " +
                           e.what());
        }
        if (version == 0)
            throw LabError("The " + name_ +
                           " holds no study yet: a station's first start, orvex-lab server "
                           "upgrade or orvex-lab copy --to puts one there.");
        if (version < db::currentSchemaVersion && !resolvingNames)
            throw LabError(db::olderServerMessage(name_, version));
        if (version > db::currentSchemaVersion)
            throw LabError("The " + name_ +
                           " was made by a newer version of Orvex (schema version " +
                           std::to_string(version) + "). Use that version of orvex-lab.");
        backend_ = std::move(server);
        return;
    }
    // Assigned on this path alone: a file left empty is what makes onServer() true.
    file = databaseFile.empty() ? folder.databaseFile() : std::move(databaseFile);
    name_ = file.string();
    if (!fs::exists(file)) throw LabError("There is no database file " + file.string() + ".");
    password_ = filePassword(folder);
    auto backend = std::make_unique<db::SqlCipherBackend>(file, password_, durability);
    backend->setPasswordSource(folder.configFile());
    try {
        db::bringUpToDate(*backend, file);
    } catch (const db::DuplicateNamesFound& e) {
        // Dropped when resolving names, so that the backend is still handed over and the command
        // can get at the duplicates.
        if (!resolvingNames) throw LabError(e.what());
    } catch (const std::exception& e) {
        throw LabError(e.what());
    }
    backend_ = std::move(backend);
}

std::string Study::name() const { return name_; }

bool Study::isStudyFile() const {
    if (onServer()) return false;
    // Compares the files themselves, so two spellings of one path match. The error_code overload
    // answers false for a missing file instead of throwing.
    std::error_code error;
    return fs::equivalent(file, folder.databaseFile(), error);
}

// `use` may run more than once, because a lock met halfway starts it afresh on a new connection;
// it must not carry over counts or output from a broken attempt. Exceptions other than EngineError
// pass through unchanged.
void withConnection(db::Backend& backend, bool readOnly,
                    const std::function<void(db::Connection&)>& use) {
    constexpr int attempts = 40;
    for (int attempt = 1;; ++attempt) {
        try {
            auto connection = backend.open(readOnly);
            use(*connection);
            return;
        } catch (const db::EngineError& error) {
            if (error.errorClass != db::ErrorClass::Lock || attempt == attempts)
                throw LabError("Database error " + error.codeText() + ": " + error.what());
            // Integer arithmetic: 25 * 1 / 4 + 10 waits 16 ms after the first attempt, and 253 ms
            // after the 39th. The 40th failure throws instead of waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(25 * attempt / 4 + 10));
        }
    }
}

}  // namespace orvex::lab
