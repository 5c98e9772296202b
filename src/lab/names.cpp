/*
 * Turns names a user typed into the spellings a study stores, so that later filters can compare
 * exactly. Stored spellings are gathered from the registration and from the tables of recorded
 * rows, the given names are matched against them with case folded, and the first name without a
 * match becomes a LabError listing what would have matched. storedSetting goes through
 * chosenSettings and narrows its answer to one spelling.
 */
#include "lab/names.h"

#include <algorithm>
#include <optional>

#include "database/case_fold.h"
#include "database/participants.h"
#include "lab/study.h"

namespace orvex::lab {

namespace {

// The texts of the first column of `sql`, each spelling once, in the order met.
void addColumn(db::Connection& connection, const std::string& sql, std::vector<std::string>& out) {
    auto statement = connection.query(sql, {});
    // Names already in `out` stay and are compared too, which is how several tables merge into one
    // list. The comparison is exact, so "Bob" and "bob" are both kept.
    std::vector<db::Value> row;
    while (statement->step(row))
        if (!row[0].isNull() && std::find(out.begin(), out.end(), row[0].text()) == out.end())
            out.push_back(row[0].text());
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
    return text.empty() ? "none" : text;
}

// Every spelling in `stored` of each name in `given`; `missing` gets the first that has none.
std::vector<std::string> spellings(const std::vector<std::string>& given,
                                   const std::vector<std::string>& stored,
                                   std::optional<std::string>& missing) {
    std::vector<std::string> out;
    for (const auto& name : given) {
        const std::string folded = db::foldCase(name);
        bool found = false;
        // The search goes on after a match: "bob" against stored "Bob" and "BOB" gives both, in
        // stored order. Giving "bob" and "BOB" together still gives each once.
        for (const auto& s : stored)
            if (db::foldCase(s) == folded) {
                found = true;
                if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
            }
        if (!found && !missing) missing = name;
    }
    return out;
}

}  // namespace

std::vector<std::string> chosenSubjects(db::Connection& connection,
                                        const std::vector<std::string>& names,
                                        Participants participants) {
    if (names.empty()) return {};
    const std::vector<std::string> registered = db::registeredNames(connection);
    std::vector<std::string> stored = registered;
    addColumn(connection,
              "SELECT [Subject] FROM [dataTrial] GROUP BY [Subject] ORDER BY min(rowid)", stored);
    std::optional<std::string> missing;
    // Under Participants::registered a subject known only from its trials counts as missing, so
    // the wider list in `stored` must not be searched yet.
    const auto& known = participants == Participants::registered ? registered : stored;
    std::vector<std::string> chosen = spellings(names, known, missing);
    if (missing) {
        // Each participant once, as first stored.
        std::vector<std::string> listed, folded;
        for (const auto& n : known) {
            const std::string f = db::foldCase(n);
            if (std::find(folded.begin(), folded.end(), f) != folded.end()) continue;
            folded.push_back(f);
            listed.push_back(n);
        }
        throw LabError("No participant named \"" + *missing + "\". " +
                       (participants == Participants::registered ? "Registered participants"
                                                                 : "Participants") +
                       " in this study: " + joined(listed) + ".");
    }
    // A registered participant's spellings include those its trials were recorded under.
    return participants == Participants::registered ? spellings(names, stored, missing) : chosen;
}

std::vector<std::string> chosenSettings(db::Connection& connection,
                                        const std::vector<std::string>& names,
                                        Scenarios scenarios) {
    if (names.empty()) return {};
    std::vector<std::string> stored;
    // The settings of tblAppDefault are the playable ones; the tables read below add names that
    // only recorded rows still carry.
    addColumn(connection, "SELECT [Setting] FROM [tblAppDefault] ORDER BY rowid", stored);
    if (scenarios == Scenarios::recorded) {
        addColumn(connection,
                  "SELECT [Setting] FROM [dataTrial] GROUP BY [Setting] ORDER BY min(rowid)",
                  stored);
        addColumn(connection,
                  "SELECT [Setting] FROM [SubjectSettings] GROUP BY [Setting] ORDER BY min(rowid)",
                  stored);
    }
    std::optional<std::string> missing;
    auto out = spellings(names, stored, missing);
    if (missing)
        throw LabError("No setting named \"" + *missing +
                       "\". Settings in this study: " + joined(stored) + ".");
    return out;
}

std::string storedSetting(db::Connection& connection, const std::string& setting) {
    if (setting.empty()) return setting;
    const auto spellings = chosenSettings(connection, {setting});
    // The exact spelling wins even when others are stored: with "Demo" and "demo" held, "demo" is
    // returned as given, while "DEMO" fits both equally and ends in the error below.
    if (std::find(spellings.begin(), spellings.end(), setting) != spellings.end()) return setting;
    if (spellings.size() == 1) return spellings[0];
    throw LabError("The study holds the scenario " + setting + " as " + joined(spellings) +
                   ": give --setting as one of them exactly.");
}

}  // namespace orvex::lab
