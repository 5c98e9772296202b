// Whether a database holds a whole study. A copy fills its target in one transaction, so a copy
// cut off leaves the target as it was; a target filled table by table (by an earlier version of
// the copy) can still be found half-filled: recorded rows beside scenario tables a station
// cannot start without, left empty. Such a database is refused rather than used, since a
// participant would start again at trial 1 beside the rows that hold the keys it would reuse.
#pragma once

#include <stdexcept>
#include <string>

namespace orvex::db {

class Connection;

struct IncompleteDatabase : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// True when some table holds rows while a scenario table every start needs holds none.
bool isIncomplete(Connection& connection);

// What a station and the copy say of such a database; `name` is the file or the server's
// database as messages name it.
std::string incompleteMessage(const std::string& name);

// Throws IncompleteDatabase with that message when the database is incomplete.
void refuseIncomplete(Connection& connection, const std::string& name);

}  // namespace orvex::db
