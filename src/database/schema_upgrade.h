// The schema version of a database file (PRAGMA user_version) and the steps that bring a file
// made by an earlier version of the program up to date. Steps add indexes, tables and columns and
// fill new columns; they never change a recorded value.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvex::db {

class Backend;
class Connection;

// The version the schema script creates. Version 0 is a file from before versions were kept.
inline constexpr int currentSchemaVersion = 3;

struct NewerDatabaseFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int schemaVersion(Connection& connection);

// Step k brings a database from version k to k + 1, one statement per entry, in the file's SQL.
// A server takes the steps from version 1 on, each statement in its own types.
const std::vector<std::vector<std::string>>& upgradeSteps();

// Applies every missing step in one transaction on a read-write connection, or none. Throws
// NewerDatabaseFile for a file made by a newer program, EngineError when the file cannot be
// changed. Returns true when the file was changed.
bool upgradeSchema(Connection& connection, const std::filesystem::path& file);

// Start-up: reads the version of the database `backend` serves and applies the missing steps.
// An engine error on reading the version is left for the first use to report, with its Retry.
// Throws NewerDatabaseFile, or std::runtime_error naming the file when a step fails or when the
// file fails its check (checkIntegrity), which runs first whenever there is a step to apply.
void bringUpToDate(Backend& backend, const std::filesystem::path& file);

}  // namespace orvex::db
