// orvex-lab server: what a lab's administrator runs on its PostgreSQL server. `init` gives the
// SQL for the roles and the database (and runs it when asked); `upgrade`, run with the role
// that owns the database, makes or upgrades its schema and grants the stations' role the least
// privileges a station needs.
#pragma once

#include <string>
#include <vector>

#include "lab/arguments.h"
#include "lab/lab.h"

namespace orvex::db {
class Connection;
}

namespace orvex::lab {

extern const char* const serverHelp;

struct LabNames {
    std::string database = "orvex";
    std::string owner = "orvex_owner";
    std::string station = "orvex_station";
};

// A role or database name the SQL may hold: lower-case letters, digits and underscores, not
// starting with a digit, at most 63 characters. Throws UsageError for anything else.
std::string checkedName(const std::string& name, const std::string& what);

// The superuser's part, as psql takes it: the two roles (without passwords), the database owned
// by the owner with no rights for anyone else, and the station's right to connect.
std::string initScript(const LabNames& names);

// The privileges a station needs on the tables of the current schema, and no more: to read
// every table, to add and change rows of the recorded ones. As statements for the owner.
std::vector<std::string> stationGrants(const std::string& station);

// The privileges `role` lacks on the server's tables, one line per table ("INSERT on dataTrial").
std::vector<std::string> missingStationPrivileges(db::Connection& connection,
                                                  const std::string& role);

int serverCommand(Console& console, const db::AppFolder& folder, const Arguments& args);

}  // namespace orvex::lab
