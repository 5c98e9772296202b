// One participant's rows across the tables: registering a participant and their term orders as
// a station does, listing and removing them (a pilot or a test login that is not to stay in a
// study), the later registrations of a name stored twice, and marking a participant as a pilot. A
// participant is a name as the login matches it (casefold), in every table that holds a Subject;
// rows recorded without their participant are no one's.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "database/value.h"

namespace orvex::db {

class Connection;
class Database;

struct RowCount {
    std::string table;
    long long rows = 0;
};

// Registers the participant `fields` name (their "Subject") in SubjectInfo, through the
// station's table access under `status`, and returns the name as registered. Two stations
// registering one new name at the same moment give one participant: the station whose row
// comes second stores nothing and, silently, takes the registration the other made (its
// spelling returned).
std::string registerParticipant(Database& database,
                                const std::vector<std::pair<std::string, Value>>& fields,
                                const std::string& status);

// A participant's order of the tests and the diseases in one scenario (SubjectSettings).
struct TermOrders {
    std::string testOrder;
    std::string diseaseOrder;
};

// Stores `orders` as the participant's in `setting` and returns the orders stored: another
// station's, should it have stored that participant's orders of the scenario at the same
// moment, so that both stations show the one order recorded.
TermOrders storeTermOrders(Database& database, const std::string& subject,
                           const std::string& setting, const TermOrders& orders,
                           const std::string& status);

// The tables a participant's rows lie in, detail tables before the trials they name.
std::vector<std::string> participantTables();

// The participant's rows per table (every table listed, also with none): with `setting`, only
// the rows of that scenario (its trials with their details and conditions, its term orders),
// the registration and the pilot mark staying.
std::vector<RowCount> participantRows(Connection& connection, const std::string& name,
                                      const std::string& setting);

// Removes the rows participantRows counts, in one transaction; returns what it removed.
std::vector<RowCount> removeParticipant(Connection& connection, const std::string& name,
                                        const std::string& setting);

// A name registered more than once (SubjectInfo), or given term orders more than once for one
// scenario (SubjectSettings): the rows after the first stored of each, which removeLaterRows
// removes in one transaction. Every trial and event stays.
std::vector<RowCount> laterRows(Connection& connection, const std::string& name);
std::vector<RowCount> removeLaterRows(Connection& connection, const std::string& name);

// The names registered (SubjectInfo), in the order registered; every spelling once.
std::vector<std::string> registeredNames(Connection& connection);

// The registered spelling of `name`, or empty when no registration matches it.
std::string registeredName(Connection& connection, const std::string& name);

// Marks the registered participant `name` as a pilot at `utc`; false when already marked.
// Throws std::invalid_argument when no registration matches it.
bool markPilot(Connection& connection, const std::string& name, const std::string& utc);

}  // namespace orvex::db
