/*
 * Registers participants, stores their term orders, and counts or removes what the database holds
 * about them. Two routes lead to the tables: registration and term orders go through Database in
 * short uses, one to write and one to read back, while the other functions that reach the database
 * work directly on a Connection the caller supplies. Those that count or delete build their
 * conditions in choiceOf or laterChoice, so a count and the deletion it reports select rows by the
 * same rule. Deletions and the pilot mark run inside inTransaction and take effect completely or
 * not at all.
 */
#include "database/participants.h"

#include <algorithm>
#include <stdexcept>

#include "database/backend.h"
#include "database/table_use.h"

namespace orvex::db {
namespace {

// Takes one parameter, the name, folded on both sides so that "Anna" and "anna" are one
// participant. Conditions built on it put it first, so the name is the first value bound.
constexpr const char* sameName = "casefold([Subject]) = casefold(?)";

// Tables not named here count as details, so a table added to participantTables() lands in this
// group and needs both a [Subject] and a [Trial] column for choiceOf to work on it.
bool isTrialDetail(const std::string& table) {
    return table != "dataTrial" && table != "SubjectSettings" && table != "SubjectInfo" &&
           table != "SubjectPilots";
}

// The rows of `table` that are the participant's: the condition and its values.
struct Choice {
    std::string where;
    // One value for each ? in `where`, in the same order; a name used twice is listed twice.
    std::vector<Value> params;
};

Choice choiceOf(const std::string& table, const std::string& name, const std::string& setting) {
    // No scenario given means everything stored under the name, in whichever table.
    if (setting.empty()) return {sameName, {Value(name)}};
    // Registration and pilot mark belong to the participant, not to a scenario. The condition
    // matches nothing, so removing one scenario reports 0 for these tables and leaves their rows
    // in place.
    if (table == "SubjectInfo" || table == "SubjectPilots") return {"1 = 0", {}};
    if (table == "dataTrial" || table == "SubjectSettings")
        return {std::string(sameName) + " AND [Setting] = ?", {Value(name), Value(setting)}};
    // Trial numbers continue across a participant's scenarios, so a trial names one episode.
    return {std::string(sameName) +
                " AND [Trial] IN (SELECT t.[Trial] FROM [dataTrial] t WHERE casefold(t.[Subject]) "
                "= casefold(?) AND t.[Setting] = ?)",
            {Value(name), Value(name), Value(setting)}};
}

bool hasTable(Connection& connection, const std::string& table) {
    try {
        // Selects no rows; only whether the engine accepts the table name matters.
        connection.query("SELECT * FROM [" + table + "] WHERE 1 = 0", {});
        return true;
    } catch (const EngineError&) {
        return false;  // a database of an earlier version, before the table existed
    }
}

long long count(Connection& connection, const std::string& sql, const std::vector<Value>& params) {
    std::vector<Value> row;
    auto statement = connection.query(sql, params);
    return statement->step(row) ? row[0].integer() : 0;
}

// Runs `body` between BEGIN and COMMIT and passes on its result, so `body` has to return a value.
// IMMEDIATE takes the write lock at the start, so what `body` reads cannot be changed by another
// writer before it writes.
template <typename Body>
auto inTransaction(Connection& connection, Body body) {
    connection.execute("BEGIN IMMEDIATE");
    try {
        auto result = body();
        connection.execute("COMMIT");
        return result;
    } catch (...) {
        // A failing rollback is swallowed so that the caller receives the error that stopped the
        // work, not the one that followed it.
        try {
            connection.execute("ROLLBACK");
        } catch (const EngineError&) {
        }
        throw;
    }
}

std::vector<std::string> presentTables(Connection& connection) {
    std::vector<std::string> tables;
    for (const auto& table : participantTables())
        if (hasTable(connection, table)) tables.push_back(table);
    return tables;
}

// The rows after the first stored of each registration and each scenario's term orders.
Choice laterChoice(const std::string& table, const std::string& name) {
    // Term orders are kept per scenario, so the first row of each is spared. With rows 2 (scenario
    // A), 5 (B) and 8 (A), the inner query yields 2 and 5, and only row 8 is chosen. Without the
    // grouping, row 5 would be chosen too.
    const std::string group = table == "SubjectSettings" ? " GROUP BY [Setting]" : "";
    return {std::string(sameName) + " AND rowid NOT IN (SELECT min(rowid) FROM [" + table +
                "] WHERE " + sameName + group + ")",
            {Value(name), Value(name)}};
}

}  // namespace

// Returns the name as stored, which can differ in case from the one passed in: if "Anna" is
// registered, registering "anna" adds no row and returns "Anna".
std::string registerParticipant(Database& database,
                                const std::vector<std::pair<std::string, Value>>& fields,
                                const std::string& status) {
    std::string name;
    {
        // The inner block ends this writing use before the look-up below opens its own.
        TableUse rs(database, "SubjectInfo", false, status);
        rs->addNewOnce();
        for (const auto& [field, value] : fields) {
            rs->setField(field, value);
            if (field == "Subject") name = value.text();
        }
        rs->update();
    }
    // The look-up of the login, which the name's index serves; the name is unique there.
    TableUse rs(database, std::string("SELECT * FROM [SubjectInfo] WHERE ") + sameName, true,
                status, {Value(name)});
    return rs->eof() ? name : rs->field("Subject").text();
}

// The orders returned are the ones that stand in the table. If another row for this participant
// and scenario was there first, its orders come back instead of `orders`, and the caller has to go
// on with those.
TermOrders storeTermOrders(Database& database, const std::string& subject,
                           const std::string& setting, const TermOrders& orders,
                           const std::string& status) {
    {
        TableUse rs(database, "SubjectSettings", false, status);
        rs->addNewOnce();
        rs->setField("Subject", Value(subject));
        rs->setField("Setting", Value(setting));
        rs->setField("TestOrder", Value(orders.testOrder));
        rs->setField("DiseaseOrder", Value(orders.diseaseOrder));
        rs->update();
    }
    // The look-up that restores a participant's orders at a later login.
    TableUse rs(database,
                std::string("SELECT [DiseaseOrder], [TestOrder] FROM [SubjectSettings] WHERE ") +
                    sameName + " AND [Setting] = ?",
                true, status, {Value(subject), Value(setting)});
    if (rs->eof()) return orders;
    return {rs->field("TestOrder").text(), rs->field("DiseaseOrder").text()};
}

// The order here is the order of the counts that participantRows and removeParticipant return.
std::vector<std::string> participantTables() {
    return {"dataEvents",      "dataGetTests",        "dataGetSymptoms", "dataTreatments",
            "dataHypotheses",  "dataHypothesisState", "dataConditions",  "dataTrial",
            "SubjectSettings", "SubjectPilots",       "SubjectInfo"};
}

std::vector<RowCount> participantRows(Connection& connection, const std::string& name,
                                      const std::string& setting) {
    std::vector<RowCount> out;
    for (const auto& table : presentTables(connection)) {
        const Choice c = choiceOf(table, name, setting);
        out.push_back(
            {table,
             count(connection, "SELECT count(*) FROM [" + table + "] WHERE " + c.where, c.params)});
    }
    return out;
}

std::vector<RowCount> removeParticipant(Connection& connection, const std::string& name,
                                        const std::string& setting) {
    // Looked up before the transaction begins, because on PostgreSQL a failed statement inside a
    // transaction makes the following ones fail until it is rolled back.
    const auto tables = presentTables(connection);
    return inTransaction(connection, [&] {
        // Counted inside the transaction, so that what is printed is what went.
        std::vector<RowCount> removed;
        for (const auto& table : tables) {
            const Choice c = choiceOf(table, name, setting);
            removed.push_back(
                {table, count(connection, "SELECT count(*) FROM [" + table + "] WHERE " + c.where,
                              c.params)});
        }
        // Details first: with a scenario they are chosen through the trials they name.
        for (const auto& table : tables) {
            // If scenario A holds trials 1 to 3 and B holds 4 and 5, removing A finds its details
            // through trials 1 to 3 in dataTrial. Were those dataTrial rows deleted first, the
            // inner query would come back empty and the details would stay behind.
            if (!isTrialDetail(table)) continue;
            const Choice c = choiceOf(table, name, setting);
            connection.execute("DELETE FROM [" + table + "] WHERE " + c.where, c.params);
        }
        for (const auto& table : tables) {
            if (isTrialDetail(table)) continue;
            const Choice c = choiceOf(table, name, setting);
            connection.execute("DELETE FROM [" + table + "] WHERE " + c.where, c.params);
        }
        return removed;
    });
}

std::vector<RowCount> laterRows(Connection& connection, const std::string& name) {
    std::vector<RowCount> out;
    for (const char* table : {"SubjectInfo", "SubjectSettings"}) {
        const Choice c = laterChoice(table, name);
        out.push_back(
            {table,
             count(connection, "SELECT count(*) FROM [" + std::string(table) + "] WHERE " + c.where,
                   c.params)});
    }
    return out;
}

std::vector<RowCount> removeLaterRows(Connection& connection, const std::string& name) {
    return inTransaction(connection, [&] {
        // Counted before the deletions, within the same transaction, so the numbers match the rows
        // deleted.
        auto removed = laterRows(connection, name);
        for (const char* table : {"SubjectInfo", "SubjectSettings"}) {
            const Choice c = laterChoice(table, name);
            connection.execute("DELETE FROM [" + std::string(table) + "] WHERE " + c.where,
                               c.params);
        }
        return removed;
    });
}

// Names in order of first registration. Repeats are dropped by exact comparison, so spellings that
// differ only in case are both listed.
std::vector<std::string> registeredNames(Connection& connection) {
    std::vector<std::string> names;
    auto statement = connection.query(
        "SELECT [Subject] FROM [SubjectInfo] WHERE [Subject] IS NOT NULL ORDER BY rowid", {});
    std::vector<Value> row;
    while (statement->step(row))
        if (std::find(names.begin(), names.end(), row[0].text()) == names.end())
            names.push_back(row[0].text());
    return names;
}

// The spelling of the earliest matching row, or an empty string when nobody is registered under
// the name.
std::string registeredName(Connection& connection, const std::string& name) {
    auto statement = connection.query(
        std::string("SELECT [Subject] FROM [SubjectInfo] WHERE ") + sameName + " ORDER BY rowid",
        {Value(name)});
    std::vector<Value> row;
    return statement->step(row) ? row[0].text() : std::string();
}

// Returns false when the participant is already marked, leaving the earlier mark and its time
// unchanged. An unregistered name throws, which rolls the transaction back.
bool markPilot(Connection& connection, const std::string& name, const std::string& utc) {
    return inTransaction(connection, [&] {
        const std::string registered = registeredName(connection, name);
        if (registered.empty())
            throw std::invalid_argument("no participant is registered as " + name);
        // Check and insert share one transaction, so two callers cannot both find no mark and both
        // add one.
        if (count(connection, std::string("SELECT count(*) FROM [SubjectPilots] WHERE ") + sameName,
                  {Value(registered)}) > 0)
            return false;
        connection.execute("INSERT INTO [SubjectPilots] ([Subject], [MarkedUtc]) VALUES (?, ?)",
                           {Value(registered), Value(utc)});
        return true;
    });
}

}  // namespace orvex::db
