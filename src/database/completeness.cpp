#include "database/completeness.h"

#include <vector>

#include "database/backend.h"
#include "database/table_description.h"

namespace orvex::db {
namespace {

bool holdsRows(Connection& connection, std::string_view table) {
    std::vector<Value> row;
    return connection.query("SELECT 1 FROM [" + std::string(table) + "] LIMIT 1", {})->step(row);
}

}  // namespace

bool isIncomplete(Connection& connection) {
    // The options, the terms, the base rates, the disease-symptom table, the patients and the
    // test times: without any one of them no scenario starts. Treatments may be left out.
    bool missing = false;
    for (const TableDescription& table : scenarioTables())
        if (table.table != "tblTreatments" && !holdsRows(connection, table.table)) missing = true;
    if (!missing) return false;
    for (const TableDescription* table : allTables())
        if (holdsRows(connection, table->table)) return true;
    return false;
}

std::string incompleteMessage(const std::string& name) {
    return "The study database " + name +
           " is incomplete: a copy into it did not finish. Run orvex-lab copy again.";
}

void refuseIncomplete(Connection& connection, const std::string& name) {
    if (isIncomplete(connection)) throw IncompleteDatabase(incompleteMessage(name));
}

}  // namespace orvex::db
