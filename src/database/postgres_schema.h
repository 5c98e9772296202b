// The experiment database's schema on a server: the file's schema in the server's types, the
// case-folding function its name indexes need, the unique indexes that keep trial and event
// numbers unique when several stations record at once, and the schema version.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvex::db {

class Connection;
class PostgresBackend;
struct EngineError;

// The schema script of the file (schema.sql) as the server takes it: 16- and 32-bit whole
// numbers as integer, doubles as double precision, Booleans as boolean, dates as date, texts of
// any length as text, bytes as bytea, each table with a row number standing for the file's
// rowid. The second form converts another script of the file's schema (one of an earlier
// version) and stamps it with that version.
std::string postgresSchemaScript();
std::string postgresSchemaScript(const std::string& fileScript, int version);

// The server's orvex_casefold(text): foldCase (case_fold.h) in the server's SQL, generated from
// this program's ICU, with nothing installed into the server.
std::string caseFoldFunctionScript();

// The Unicode version by which the server's orvex_casefold folds, as the comment of the program
// that made it names it; empty when it names none (a server of schema version 5 or earlier).
std::string serverCaseFoldUnicodeVersion(Connection& connection);

// What `orvex-lab check` says of a server whose folding came from another Unicode version than
// this program's: names are compared by the server's function, but stations and the lab tool
// fold by their own ICU, and the two differ for letters one version added.
std::string otherFoldingMessage(const std::string& name, const std::string& serverVersion);

// A row refused because its participant's trial number (or the event number in that trial) is
// held already: the same participant recording at another station at the same time.
bool takenAtAnotherStation(const EngineError& error);

// The schema version the server's database holds; 0 before the schema is there.
int postgresSchemaVersion(Connection& connection);

struct OlderServerSchema : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a station says of a server's database of an earlier schema `version`.
std::string olderServerMessage(const std::string& name, int version);

// Start-up on a server: an empty database gets the schema and `content` (a script in the
// file's SQL, such as the demo content) in one transaction, one program at a time. A database
// of an earlier version is refused with OlderServerSchema: the stations' role cannot alter
// tables, so the upgrade is the owner's (upgradePostgresDatabase). A server that cannot be
// reached is left for the first use to report, with its Retry. Throws NewerDatabaseFile for a
// database of a newer program, std::runtime_error naming the database when a step fails.
void preparePostgresDatabase(PostgresBackend& backend, const std::string& content);

struct ServerUpgrade {
    int from = 0;  // the version found; 0 for an empty database, which got the schema
    int to = 0;
    // A folding made by another ICU, which the upgrade made again from this program's, and the
    // Unicode version its comment named (empty when it named none).
    bool refolded = false;
    std::string refoldedFrom{};
};

// The owner's upgrade: the upgrade steps of the file from the version found (from version 1
// on, each statement in the server's types; before version 6, or when the server's folding was
// made from another Unicode version, the server's folding of names becomes this program's, its
// indexes built again), or the schema and `content` for an empty database, in one transaction
// under the lock of preparePostgresDatabase. Throws NewerDatabaseFile, DuplicateNamesFound for
// names stored twice that the new folding or an upgrade makes unique (registrations, term
// orders, pilot marks, trial and event numbers), or std::runtime_error naming the database when
// it cannot be reached or a step fails (nothing is changed then).
ServerUpgrade upgradePostgresDatabase(PostgresBackend& backend, const std::string& content);

// Gathers the server's statistics of `tables` now (ANALYZE), of those the connection's role may
// analyze (it owns them, is a superuser, or holds MAINTAIN), so that the planner sees rows
// added in bulk before autovacuum would get to them. The others are left, without a word.
// Returns the tables analyzed.
std::vector<std::string> analyzeTables(Connection& connection,
                                       const std::vector<std::string>& tables);

// Copies every row of `table` between two connections (of either engine), each value a bound
// parameter. Returns the number of rows copied.
std::size_t copyRows(Connection& from, Connection& to, const std::string& table);

}  // namespace orvex::db
