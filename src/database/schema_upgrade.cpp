#include "database/schema_upgrade.h"

#include <vector>

#include "database/backend.h"

namespace orvex::db {
namespace {

// Step k brings a file from version k to version k + 1; one statement per entry.
const std::vector<std::vector<const char*>>& upgradeSteps() {
    static const std::vector<std::vector<const char*>> steps = {
        // 0 -> 1: names are compared case-folded for every script, through an index; every
        // look-up of the scenario tables gets an index too.
        {
            "DROP INDEX IF EXISTS [SubjectInfoByName]",
            "CREATE INDEX IF NOT EXISTS [SubjectInfoByFoldedName] ON [SubjectInfo] "
            "(casefold([Subject]))",
            "DROP INDEX IF EXISTS [SubjectSettingsBySubject]",
            "CREATE INDEX IF NOT EXISTS [SubjectSettingsByFoldedSubject] ON [SubjectSettings] "
            "(casefold([Subject]), [Setting])",
            "CREATE INDEX IF NOT EXISTS [dataTrialByFoldedSubject] ON [dataTrial] "
            "(casefold([Subject]), [Trial])",
            "CREATE INDEX IF NOT EXISTS [tblVocabularyByType] ON [tblVocabulary] ([Type])",
            "CREATE INDEX IF NOT EXISTS [tblBaseRatesBySetting] ON [tblBaseRates] ([Setting])",
            "CREATE INDEX IF NOT EXISTS [tblDiseaseSymptomBySetting] ON [tblDiseaseSymptom] "
            "([Setting])",
            "CREATE INDEX IF NOT EXISTS [tblTestsBySetting] ON [tblTests] ([Setting])",
            "CREATE INDEX IF NOT EXISTS [tblTreatmentsBySetting] ON [tblTreatments] ([Setting])",
        },
    };
    return steps;
}

}  // namespace

int schemaVersion(Connection& connection) {
    auto statement = connection.query("PRAGMA user_version", {});
    std::vector<Value> row;
    return statement->step(row) ? static_cast<int>(row[0].integer()) : 0;
}

bool upgradeSchema(Connection& connection, const std::filesystem::path& file) {
    auto refuseNewer = [&](int version) {
        if (version > currentSchemaVersion)
            throw NewerDatabaseFile(
                file.string() + " was made by a newer version of Orvex (schema version " +
                std::to_string(version) + "; this program knows up to " +
                std::to_string(currentSchemaVersion) + "). Use that version of the program.");
    };
    int version = schemaVersion(connection);
    refuseNewer(version);
    if (version == currentSchemaVersion) return false;
    connection.execute("BEGIN IMMEDIATE");
    try {
        // Another copy may have brought the file up to date while this one waited for the lock.
        version = schemaVersion(connection);
        refuseNewer(version);
        for (int step = version; step < currentSchemaVersion; ++step)
            for (const char* statement : upgradeSteps().at(static_cast<std::size_t>(step)))
                connection.execute(statement);
        connection.execute("PRAGMA user_version = " + std::to_string(currentSchemaVersion));
        connection.execute("COMMIT");
    } catch (...) {
        try {
            connection.execute("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    return version != currentSchemaVersion;
}

void bringUpToDate(Backend& backend, const std::filesystem::path& file) {
    int version = 0;
    try {
        version = schemaVersion(*backend.open(true));
    } catch (const EngineError&) {
        return;
    }
    if (version == currentSchemaVersion) return;
    try {
        auto connection = backend.open(false);
        // A reader of another program may hold the file for a moment.
        connection->execute("PRAGMA busy_timeout = 10000");
        upgradeSchema(*connection, file);
    } catch (const EngineError& e) {
        throw std::runtime_error("Cannot bring " + file.string() + " up to date: " + e.what());
    }
}

}  // namespace orvex::db
