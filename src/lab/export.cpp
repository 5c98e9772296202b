#include "lab/export.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "core/convert.h"
#include "database/csv.h"
#include "database/table_description.h"
#include "lab/datapackage.h"
#include "lab/output_folder.h"
#include "lab/study.h"
#include "lab/tidy.h"

namespace orvex::lab {

namespace fs = std::filesystem;

namespace {

// Placeholders for an IN list: 3 gives "?, ?, ?". Zero would give an empty list, so the caller
// returns before asking for one.
std::string marks(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i ? ", ?" : "?";
    return text;
}

// The condition that picks the rows of the chosen participants and scenarios, with its values.
// Every name is a bound value; only the fixed names of the description reach the query text.
struct Condition {
    std::string sql;
    // In the order of the question marks in sql; text and values must be extended together and in
    // the same order.
    std::vector<db::Value> params;
};

// Folds both the column and each value, so P1 also finds p1. Two names give casefold(column) IN
// (casefold(?), casefold(?)); no names add nothing, which means every participant.
void addSubjects(Condition& c, const std::string& column, const ExportChoice& choice) {
    if (choice.subjects.empty()) return;
    std::string list;
    for (std::size_t i = 0; i < choice.subjects.size(); ++i)
        list += i ? ", casefold(?)" : "casefold(?)";
    c.sql += (c.sql.empty() ? "" : " AND ") + ("casefold(" + column + ") IN (" + list + ")");
    for (const auto& s : choice.subjects) c.params.emplace_back(s);
}

// Compared exactly, unlike participants: a scenario name in other letter case matches no row.
void addSettings(Condition& c, const std::string& column, const ExportChoice& choice) {
    if (choice.settings.empty()) return;
    c.sql +=
        (c.sql.empty() ? "" : " AND ") + (column + " IN (" + marks(choice.settings.size()) + ")");
    for (const auto& s : choice.settings) c.params.emplace_back(s);
}

// The trials chosen, as a condition on dataTrial aliased t.
Condition trialCondition(const ExportChoice& choice) {
    Condition c;
    addSubjects(c, "t.[Subject]", choice);
    addSettings(c, "t.[Setting]", choice);
    return c;
}

// The pilot mark of the participant that `subject` (an expression of the query) names, as
// orvex-lab delete and pilot know a participant: the one rule by which the raw files and the
// tidy ones leave a pilot out.
std::string pilotMarkOf(const std::string& subject) {
    return "SELECT p.[Subject] FROM [SubjectPilots] p WHERE casefold(p.[Subject]) = casefold(" +
           subject + ")";
}

// The tables whose rows name their episode by Subject and Trial, chosen by their episode.
bool chosenByEpisode(std::string_view table) {
    return table != "dataTrial" && table != "SubjectInfo" && table != "SubjectPilots" &&
           table != "SubjectSettings" && table != "dataScenarioContent";
}

// The condition in the query on the tables of participants, scenarios and contents; the rows of
// episodes are chosen as they are read (RowChoice).
Condition conditionFor(std::string_view table, const ExportChoice& choice) {
    Condition c;
    if (choice.subjects.empty() && choice.settings.empty()) return c;
    const Condition trials = trialCondition(choice);
    if (table == "dataTrial") {
        addSubjects(c, "[Subject]", choice);
        addSettings(c, "[Setting]", choice);
    } else if (table == "SubjectInfo" || table == "SubjectPilots") {
        addSubjects(c, "[Subject]", choice);
        if (!choice.settings.empty()) {
            Condition inSetting;
            addSettings(inSetting, "s.[Setting]", choice);
            c.sql += (c.sql.empty() ? "" : " AND ") +
                     ("casefold([Subject]) IN (SELECT casefold(s.[Subject]) FROM "
                      "[SubjectSettings] s WHERE " +
                      inSetting.sql + ")");
            c.params.insert(c.params.end(), inSetting.params.begin(), inSetting.params.end());
        }
    } else if (table == "SubjectSettings") {
        addSubjects(c, "[Subject]", choice);
        addSettings(c, "[Setting]", choice);
    } else if (table == "dataScenarioContent") {
        // The contents the chosen trials ran on.
        c.sql =
            "[Checksum] IN (SELECT k.[ScenarioChecksum] FROM [dataConditions] k JOIN "
            "[dataTrial] t ON t.[Subject] = k.[Subject] AND t.[Trial] = k.[Trial] WHERE " +
            trials.sql + ")";
        c.params = trials.params;
    }
    return c;
}

void showExported(Progress& progress, std::string_view table, const ExportCount& count) {
    progress.show("Exporting " + std::string(table) + ": " + groupedCount(count.rows) + " rows");
}

// A filter that matches nothing is a finding: an empty folder would pass for an empty study.
void refuseNothingChosen(const ExportChoice& choice, const std::vector<ExportCount>& counts) {
    if (choice.subjects.empty() && choice.settings.empty()) return;
    for (const auto& count : counts)
        if (count.rows > 0) return;
    std::string filter;
    for (const auto& s : choice.subjects) filter += " --subject " + s;
    for (const auto& s : choice.settings) filter += " --setting " + s;
    if (choice.withoutPilots) filter += " --no-pilots";
    throw LabError("No rows match" + filter + ": nothing was exported.");
}

// A row's episode as a key: its Subject and Trial as the query's "=" compares them, or none
// when either is missing (a missing value equals nothing).
std::optional<std::string> episodeKey(const db::Value& subject, const db::Value& trial) {
    if (subject.isNull() || trial.isNull()) return std::nullopt;
    std::string key = subject.text();
    key += '\0';
    key += trial.isText() ? "t" + trial.text() : "n" + db::valueText(trial);
    return key;
}

// Which rows of each table go into the export.
//
// A row of an episode names it by Subject and Trial (trial numbers continue across a
// participant's scenarios, so the two name one episode; a key text alone may name two, and a
// row whose episode is not known is no row of a chosen participant). Those rows are read in
// full, in the order the whole export reads them, and kept when their Subject and Trial are
// those of a chosen trial, read once beforehand: the chosen trials are few beside their rows.
// A condition joined into their query (a subquery on dataTrial) left the plan to the server,
// which plans a cursor for its first rows: with its statistics missing, as after a copy into
// it, it compared every row with every chosen trial, and a filtered export took a hundred
// times the whole one.
//
// A pilot is looked up once per spelling of a name, by the database's own rule.
class RowChoice {
public:
    RowChoice(db::Connection& connection, const ExportChoice& choice)
        : connection_(connection), choice_(choice) {
        if (choice.subjects.empty() && choice.settings.empty()) return;
        const Condition trials = trialCondition(choice);
        auto statement = connection.query(
            "SELECT t.[Subject], t.[Trial] FROM [dataTrial] t WHERE " + trials.sql, trials.params);
        std::vector<db::Value> row;
        episodes_.emplace();
        while (statement->step(row))
            if (auto key = episodeKey(row[0], row[1])) episodes_->insert(std::move(*key));
    }

    // Readies the choice for the rows of `table`.
    void readTable(const db::TableDescription& table) {
        subject_ = trial_ = none;
        for (std::size_t f = 0; f < table.fields.size(); ++f) {
            if (table.fields[f].field == "Subject") subject_ = f;
            if (table.fields[f].field == "Trial") trial_ = f;
        }
        byEpisode_ = episodes_ && chosenByEpisode(table.table);
        if (byEpisode_ && (subject_ == none || trial_ == none))
            throw std::logic_error(std::string(table.table) + " names no episode");
    }

    bool keeps(const std::vector<db::Value>& row) {
        if (byEpisode_) {
            const auto key = episodeKey(row[subject_], row[trial_]);
            if (!key || !episodes_->count(*key)) return false;
        }
        return !(choice_.withoutPilots && subject_ != none && isPilot(row[subject_]));
    }

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    bool isPilot(const db::Value& subject) {
        if (subject.isNull()) return false;  // no one's row
        const std::string name = subject.text();
        auto found = pilots_.find(name);
        if (found == pilots_.end()) {
            std::vector<db::Value> row;
            const bool marked = connection_.query(pilotMarkOf("?"), {subject})->step(row);
            found = pilots_.emplace(name, marked).first;
        }
        return found->second;
    }

    db::Connection& connection_;
    const ExportChoice& choice_;
    std::optional<std::unordered_set<std::string>> episodes_;  // none: every episode
    std::unordered_map<std::string, bool> pilots_;             // by spelling
    std::size_t subject_ = none, trial_ = none;
    bool byEpisode_ = false;
};

// The format of a cell under --for-spreadsheet.
std::string spreadsheetFormat(db::FieldType type) {
    if (type == db::FieldType::Text)
        return "a cell beginning with =, +, -, @, tab or carriage return gets a leading "
               "apostrophe";
    if (type == db::FieldType::Bytes)
        return "base64 that begins with + gets a leading apostrophe, which is no part of the "
               "base64";
    return "as stored";
}

}  // namespace

TrialFilter chosenTrials(const ExportChoice& choice) {
    Condition c = trialCondition(choice);
    if (choice.withoutPilots)
        c.sql +=
            (c.sql.empty() ? "" : " AND ") + ("NOT EXISTS (" + pilotMarkOf("t.[Subject]") + ")");
    return {c.sql, c.params};
}

void writeCodebook(std::ostream& out, const ExportNotes& notes) {
    db::CsvWriter csv(out);
    csv.row(std::vector<std::string>{"table", "field", "type", "meaning", "unit or format",
                                     "with --for-spreadsheet"});
    for (const auto& table : db::recordedTables())
        for (const auto& f : table.fields)
            csv.row(std::vector<std::string>{
                std::string(table.table), std::string(f.field), std::string(db::typeName(f.type)),
                std::string(f.meaning), std::string(f.format), spreadsheetFormat(f.type)});
    // The export itself, under a name that is no table's.
    if (notes.withoutPilots)
        csv.row(std::vector<std::string>{"export", "pilots", "",
                                         withoutPilotsText(notes.pilotsLeftOut), "", ""});
}

std::vector<ExportCount> exportRecorded(db::Backend& backend, const fs::path& target,
                                        const ExportChoice& choice, Progress* progress,
                                        Sharing sharing, bool tidy) {
    std::vector<ExportCount> counts;
    const std::string created = utcText(std::chrono::system_clock::now());
    writeFolder(target, sharing, [&](const fs::path& folder) {
        withConnection(backend, true, [&](db::Connection& connection) {
            counts.clear();
            std::vector<PackageResource> resources;
            // One read transaction: every file shows the database at one moment, even while
            // the program goes on recording.
            connection.beginSnapshot();
            RowChoice rows(connection, choice);
            ExportNotes notes{choice.forSpreadsheet, choice.withoutPilots, 0};
            for (const auto& table : db::recordedTables()) {
                const fs::path path = folder / (std::string(table.table) + ".csv");
                std::ofstream out(path, std::ios::binary);
                std::vector<char> buffer(1 << 20);
                out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                db::CsvWriter csv(out);
                std::vector<std::string> header;
                std::string fields;
                std::vector<std::size_t> textFields;  // guarded for a spreadsheet
                for (const auto& f : table.fields) {
                    if (choice.forSpreadsheet &&
                        (f.type == db::FieldType::Text || f.type == db::FieldType::Bytes))
                        textFields.push_back(header.size());
                    header.emplace_back(f.field);
                    fields += (fields.empty() ? "[" : ", [") + std::string(f.field) + "]";
                }
                csv.row(header);
                const Condition condition = conditionFor(table.table, choice);
                const std::string sql =
                    "SELECT " + fields + " FROM [" + std::string(table.table) + "]" +
                    (condition.sql.empty() ? "" : " WHERE " + condition.sql) + " ORDER BY rowid";
                auto statement = connection.query(sql, condition.params);
                rows.readTable(table);
                std::vector<db::Value> row;
                ExportCount count{std::string(table.table), 0};
                std::vector<std::size_t> key;
                for (std::string_view name : table.primaryKey)
                    for (std::size_t f = 0; f < table.fields.size(); ++f)
                        if (table.fields[f].field == name) key.push_back(f);
                PackageResource resource{&table, path.filename().string(), true};
                while (statement->step(row)) {
                    if (progress && progress->due()) showExported(*progress, table.table, count);
                    if (!rows.keeps(row)) {
                        if (table.table == "SubjectPilots") ++notes.pilotsLeftOut;
                        continue;
                    }
                    for (std::size_t f : key)
                        if (row[f].isNull()) resource.keysHold = false;
                    for (std::size_t f : textFields)
                        if (!row[f].isNull()) row[f] = db::spreadsheetText(db::valueText(row[f]));
                    csv.row(row);
                    ++count.rows;
                }
                out.close();
                if (!out) throw LabError("Cannot write " + path.string() + ".");
                counts.push_back(count);
                resources.push_back(resource);
            }
            refuseNothingChosen(choice, counts);
            TidyFiles tidyFiles;
            if (tidy) {
                writeTidyFiles(connection, folder, choice, tidyFiles);
                for (std::size_t i = 0; i < tidyFiles.tables.size(); ++i) {
                    const db::TableDescription& table = tidyFiles.tables[i];
                    resources.push_back({&table, std::string(table.table) + ".csv", true});
                }
            }
            connection.execute("COMMIT");
            std::ofstream codebook(folder / "codebook.csv", std::ios::binary);
            writeCodebook(codebook, notes);
            codebook.close();
            if (!codebook)
                throw LabError("Cannot write " + (folder / "codebook.csv").string() + ".");
            std::ofstream package(folder / "datapackage.json", std::ios::binary);
            package << dataPackageJson(resources, created, notes);
            package.close();
            if (!package)
                throw LabError("Cannot write " + (folder / "datapackage.json").string() + ".");
        });
    });
    return counts;
}

}  // namespace orvex::lab
