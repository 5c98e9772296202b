#include "lab/record_check.h"

#include <map>
#include <set>
#include <string>
#include <utility>

namespace orvex::lab {

namespace {

using Episodes = std::map<std::string, std::set<std::pair<std::string, std::int64_t>>>;

// Adds the (key, subject, trial) rows of `sql` to the episodes of each key; a row whose episode
// is not recorded counts as one of its own.
void collect(db::Connection& connection, const std::string& sql, Episodes& episodes,
             std::map<std::string, int>& unknown) {
    auto statement = connection.query(sql, {});
    std::vector<db::Value> row;
    while (statement->step(row)) {
        if (row[1].isNull())
            ++unknown[row[0].text()];
        else
            episodes[row[0].text()].emplace(row[1].text(), row[2].integer());
    }
}

void report(const Episodes& episodes, const std::map<std::string, int>& unknown,
            const std::string& what, std::vector<Finding>& findings) {
    std::set<std::string> keys;
    for (const auto& [key, names] : episodes) keys.insert(key);
    for (const auto& [key, count] : unknown) keys.insert(key);
    for (const std::string& key : keys) {
        const auto found = episodes.find(key);
        const std::size_t known = found == episodes.end() ? 0 : found->second.size();
        const auto more = unknown.find(key);
        const int rows = more == unknown.end() ? 0 : more->second;
        if (known + static_cast<std::size_t>(rows) < 2) continue;
        std::string text = "The " + what + " \"" + key + "\" names more than one episode:";
        if (found != episodes.end())
            for (const auto& [subject, trial] : found->second)
                text += " " + subject + " trial " + std::to_string(trial) + ",";
        if (rows > 0)
            text += " " + std::to_string(rows) +
                    " dataHypothesisState row(s) kept without their episode,";
        text.back() = ';';
        text += " rows that join on the key alone are ambiguous.";
        findings.push_back({false, text});
    }
}

}  // namespace

std::vector<Finding> checkRecordKeys(db::Connection& connection) {
    std::vector<Finding> findings;
    Episodes events;
    std::map<std::string, int> none;
    collect(connection,
            "SELECT DISTINCT [EventID], [Subject], [Trial] FROM [dataEvents] WHERE [EventID] IN "
            "(SELECT [EventID] FROM [dataEvents] GROUP BY [EventID] HAVING count(*) > 1)",
            events, none);
    report(events, {}, "event key (EventID)", findings);

    // A state is named by the events recorded under it and by its own row. Rows of the same
    // key without an episode (recorded before Subject and Trial were kept) stand for as many.
    Episodes states;
    std::map<std::string, int> unplaced;
    collect(connection,
            "SELECT DISTINCT [DiagnosisID], [Subject], [Trial] FROM [dataEvents] "
            "WHERE [DiagnosisID] IN (SELECT [DiagnosisID] FROM [dataEvents] GROUP BY "
            "[DiagnosisID] HAVING count(DISTINCT [Subject] || '|' || [Trial]) > 1)",
            states, none);
    collect(connection,
            "SELECT [StateID], [Subject], [Trial] FROM [dataHypothesisState] WHERE [StateID] IN "
            "(SELECT [StateID] FROM [dataHypothesisState] GROUP BY [StateID] "
            "HAVING count(*) > 1)",
            states, unplaced);
    report(states, unplaced, "state key (StateID, DiagnosisID)", findings);
    return findings;
}

}  // namespace orvex::lab
