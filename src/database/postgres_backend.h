// The experiment database on a PostgreSQL server, for a lab of several stations recording into
// one database. Every use opens its own connection and closes it again, as with the file; the
// query texts of the system keep their one form ([bracketed] names, ? parameters) and are
// translated here, every value staying a bound parameter.
#pragma once

#include <string>

#include "database/backend.h"

struct pg_conn;

namespace orvex::db {

// Where the server is and who logs in. Empty fields are left to libpq's own defaults (the
// environment, a service file, ~/.pgpass).
struct PostgresSettings {
    std::string host;  // a host name, or the folder of the server's Unix socket
    std::string port;
    std::string dbname;
    std::string user;
    std::string password;
    std::string sslmode;  // passed through: a lab server usually wants "require"
    std::string service;  // a libpq service name
    // How long a statement waits for a row lock of another station before the wait counts as a
    // lock conflict and goes to the lock retry, whose pauses let the screen go on.
    int lockTimeoutMs = 200;
};

class PostgresBackend : public Backend {
public:
    explicit PostgresBackend(PostgresSettings settings);
    ~PostgresBackend() override;

    std::unique_ptr<Connection> open(bool readOnly) override;

    const PostgresSettings& settings() const { return settings_; }
    // The database for messages: database, user and server, never the password.
    std::string describe() const;

private:
    PostgresSettings settings_;
};

// The system's query text in the server's dialect: [names] as "names", ? as $1, $2, …; quoted
// literals untouched; INSERT OR IGNORE as an insert ON CONFLICT DO NOTHING. A plain read of one
// table gets the order of its rows as they were added, which is the order the file gives.
std::string translateQuery(const std::string& sql);

// Runs a script of several statements without parameters (the schema); throws EngineError.
void executeScript(Connection& connection, const std::string& script);

}  // namespace orvex::db
