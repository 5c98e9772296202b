#include "lab/export.h"

#include <chrono>
#include <fstream>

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

std::string marks(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += i ? ", ?" : "?";
    return text;
}

// The condition that picks the rows of the chosen participants and scenarios, with its values.
// Every name is a bound value; only the fixed names of the description reach the query text.
struct Condition {
    std::string sql;
    std::vector<db::Value> params;
};

void addSubjects(Condition& c, const std::string& column, const ExportChoice& choice) {
    if (choice.subjects.empty()) return;
    std::string list;
    for (std::size_t i = 0; i < choice.subjects.size(); ++i)
        list += i ? ", casefold(?)" : "casefold(?)";
    c.sql += (c.sql.empty() ? "" : " AND ") + ("casefold(" + column + ") IN (" + list + ")");
    for (const auto& s : choice.subjects) c.params.emplace_back(s);
}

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

Condition conditionFor(std::string_view table, const ExportChoice& choice) {
    Condition c;
    if (choice.subjects.empty() && choice.settings.empty()) return c;
    const Condition trials = trialCondition(choice);
    const std::string name = "[" + std::string(table) + "]";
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
    } else {
        // Every other row names its episode by Subject and Trial (trial numbers continue across
        // a participant's scenarios, so the two name one episode); a key text alone may name
        // two, and a row whose episode is not known is no row of a chosen participant.
        c.sql = "EXISTS (SELECT 1 FROM [dataTrial] t WHERE t.[Subject] = " + name +
                ".[Subject] AND t.[Trial] = " + name + ".[Trial] AND " + trials.sql + ")";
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
    throw LabError("No rows match" + filter + ": nothing was exported.");
}

}  // namespace

TrialFilter chosenTrials(const ExportChoice& choice) {
    Condition c = trialCondition(choice);
    return {c.sql, c.params};
}

void writeCodebook(std::ostream& out) {
    db::CsvWriter csv(out);
    csv.row(std::vector<std::string>{"table", "field", "type", "meaning", "unit or format",
                                     "with --for-spreadsheet"});
    for (const auto& table : db::recordedTables())
        for (const auto& f : table.fields)
            csv.row(std::vector<std::string>{
                std::string(table.table), std::string(f.field), std::string(db::typeName(f.type)),
                std::string(f.meaning), std::string(f.format),
                f.type == db::FieldType::Text
                    ? "a cell beginning with =, +, -, @, tab or carriage return gets a leading "
                      "apostrophe"
                    : "as stored"});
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
                    if (choice.forSpreadsheet && f.type == db::FieldType::Text)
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
                std::vector<db::Value> row;
                ExportCount count{std::string(table.table), 0};
                std::vector<std::size_t> key;
                for (std::string_view name : table.primaryKey)
                    for (std::size_t f = 0; f < table.fields.size(); ++f)
                        if (table.fields[f].field == name) key.push_back(f);
                PackageResource resource{&table, path.filename().string(), true};
                while (statement->step(row)) {
                    for (std::size_t f : key)
                        if (row[f].isNull()) resource.keysHold = false;
                    for (std::size_t f : textFields)
                        if (!row[f].isNull()) row[f] = db::spreadsheetText(db::valueText(row[f]));
                    csv.row(row);
                    ++count.rows;
                    if (progress && progress->due()) showExported(*progress, table.table, count);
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
            writeCodebook(codebook);
            codebook.close();
            if (!codebook)
                throw LabError("Cannot write " + (folder / "codebook.csv").string() + ".");
            std::ofstream package(folder / "datapackage.json", std::ios::binary);
            package << dataPackageJson(resources, created);
            package.close();
            if (!package)
                throw LabError("Cannot write " + (folder / "datapackage.json").string() + ".");
        });
    });
    return counts;
}

}  // namespace orvex::lab
