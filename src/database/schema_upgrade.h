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
inline constexpr int currentSchemaVersion = 6;

struct NewerDatabaseFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int schemaVersion(Connection& connection);

// A participant's name stored more than once where one participant has one row: in SubjectInfo
// (`setting` empty), or in SubjectSettings for one scenario. Names are the same participant
// when they fold alike (casefold, as the login matches them).
struct DuplicateName {
    std::string table;
    std::string setting;
    std::vector<std::string> names;  // every spelling stored, in the order stored
    int rows = 0;
    // Where else the names meet, for a table whose rows are one per name and number
    // ("trial 3", "trial 3, event jo03_001"); empty for the registration tables.
    std::string within{};
};

// The names the step to version 5 would find stored twice; empty when it can be taken.
std::vector<DuplicateName> duplicateNames(Connection& connection);

// The step to version 5 makes those names unique, so it stops until each is resolved. With
// `apart`, the database still tells those spellings apart (a server's folding before version
// 6): each is a participant of its own there until the upgrade, removed by its own name.
struct DuplicateNamesFound : std::runtime_error {
    DuplicateNamesFound(const std::string& where, std::vector<DuplicateName> duplicates,
                        bool apart = false);
    std::vector<DuplicateName> duplicates;
};

// The list as a moderator reads it, one line per name, with the ways to resolve it.
std::string describeDuplicates(const std::vector<DuplicateName>& duplicates, bool apart = false);

// Throws DuplicateNamesFound when a database of `version` (about to be upgraded) holds names
// twice that the upgrade would make unique. `where` names the database in the message.
void refuseDuplicateNames(Connection& connection, int version, const std::string& where);

// Step k brings a database from version k to k + 1, one statement per entry, in the file's SQL.
// A server takes the steps from version 1 on, each statement in its own types.
const std::vector<std::vector<std::string>>& upgradeSteps();

// Applies every missing step in one transaction on a read-write connection, or none. Throws
// NewerDatabaseFile for a file made by a newer program, DuplicateNamesFound (the file left as
// it was), EngineError when the file cannot be changed. Returns true when the file was changed.
bool upgradeSchema(Connection& connection, const std::filesystem::path& file);

// Start-up: reads the version of the database `backend` serves and applies the missing steps.
// An engine error on reading the version is left for the first use to report, with its Retry.
// Throws NewerDatabaseFile, DuplicateNamesFound, or std::runtime_error naming the file when a
// step fails or when the file fails its check (checkIntegrity), which runs first whenever there
// is a step to apply.
void bringUpToDate(Backend& backend, const std::filesystem::path& file);

}  // namespace orvex::db
