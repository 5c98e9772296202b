// The experiment database's schema on a server: the file's schema in the server's types, the
// case-folding function its name indexes need, the unique indexes that keep trial and event
// numbers unique when several stations record at once, and the schema version.
#pragma once

#include <cstddef>
#include <string>

namespace orvex::db {

class Connection;
class PostgresBackend;

// The schema script of the file (schema.sql) as the server takes it: 16- and 32-bit whole
// numbers as integer, doubles as double precision, Booleans as boolean, dates as date, texts of
// any length as text, bytes as bytea, each table with a row number standing for the file's
// rowid. The second form converts another script of the file's schema (one of an earlier
// version) and stamps it with that version.
std::string postgresSchemaScript();
std::string postgresSchemaScript(const std::string& fileScript, int version);

// The schema version the server's database holds; 0 before the schema is there.
int postgresSchemaVersion(Connection& connection);

// Start-up on a server: an empty database gets the schema and `content` (a script in the
// file's SQL, such as the demo content), a database of an earlier version the missing upgrade
// steps; all in one transaction, one station at a time. A server that cannot be reached is left
// for the first use to report, with its Retry. Throws NewerDatabaseFile for a database of a
// newer program, DuplicateNamesFound (nothing changed) for names stored twice that an upgrade
// makes unique, std::runtime_error naming the database when a step fails.
void preparePostgresDatabase(PostgresBackend& backend, const std::string& content);

// Copies every row of `table` between two connections (of either engine), each value a bound
// parameter. Returns the number of rows copied.
std::size_t copyRows(Connection& from, Connection& to, const std::string& table);

}  // namespace orvex::db
