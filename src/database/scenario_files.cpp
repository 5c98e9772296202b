/*
 * Loads the scenario tables into memory, turns them into CSV texts, adds the patients' files and
 * computes one checksum over the result. Data passes from readScenario through scenarioFiles to
 * scenarioChecksum. The field list of each table description sets the column order throughout, so
 * a value's position in a row is that of its field. Row and file order must be repeatable, because
 * the checksum depends on it.
 */
#include "database/scenario_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

#include "database/app_folder.h"
#include "database/csv.h"
#include "database/sha256.h"
#include "database/table_use.h"

namespace orvex::db {

namespace {

// Gives "SELECT [A], [B] FROM [T] ORDER BY rowid" for fields A and B; naming the fields keeps the
// columns in the order that cell() and the CSV header rely on.
std::string scenarioQuery(const TableDescription& table) {
    std::string fields;
    for (const auto& f : table.fields)
        fields += (fields.empty() ? "[" : ", [") + std::string(f.field) + "]";
    return "SELECT " + fields + " FROM [" + std::string(table.table) + "] ORDER BY rowid";
}

}  // namespace

std::string TableRows::source() const {
    return lines.empty() ? std::string(table->table) : tableFileName(*table);
}

// Index i counts from 0: without line numbers, 0 reads as "row 1"; with them, the stored number is
// shown as it is.
std::string TableRows::rowText(std::size_t i) const {
    return lines.empty() ? source() + ", row " + std::to_string(i + 1)
                         : source() + ", line " + std::to_string(lines.at(i));
}

// An unknown field gives an empty Value instead of an error, whereas a row out of range throws
// once the field is found.
Value TableRows::cell(std::size_t row, std::string_view field) const {
    for (std::size_t f = 0; f < table->fields.size(); ++f)
        if (table->fields[f].field == field) return rows.at(row).at(f);
    return {};
}

// The reference points into this content and is valid only as long as it is.
const TableRows& ScenarioContent::of(std::string_view table) const {
    for (const auto& t : tables)
        if (t.table->table == table) return t;
    throw std::out_of_range("no scenario table " + std::string(table));
}

ScenarioContent readScenario(Connection& connection) {
    ScenarioContent content;
    for (const auto& table : scenarioTables()) {
        // Only a pointer to the description is kept, so the description must outlive the content.
        TableRows rows{&table, {}, {}};
        auto statement = connection.query(scenarioQuery(table), {});
        std::vector<Value> row;
        while (statement->step(row)) rows.rows.push_back(row);
        content.tables.push_back(std::move(rows));
    }
    return content;
}

ScenarioContent readScenario(Database& database, const std::string& status) {
    ScenarioContent content;
    for (const auto& table : scenarioTables()) {
        TableRows rows{&table, {}, {}};
        TableUse rs(database, scenarioQuery(table), true, status);
        for (; !rs->eof(); rs->moveNext()) {
            std::vector<Value> row;
            // Fetched by name but stored in field order, which gives the same row layout as the
            // other overload.
            for (const auto& f : table.fields) row.push_back(rs->field(std::string(f.field)));
            rows.rows.push_back(std::move(row));
        }
        content.tables.push_back(std::move(rows));
    }
    return content;
}

std::string tableFileName(const TableDescription& table) {
    return std::string(table.table) + ".csv";
}

std::string tableFile(const TableRows& rows) {
    std::ostringstream out;
    CsvWriter csv(out);
    std::vector<std::string> header;
    for (const auto& f : rows.table->fields) header.emplace_back(f.field);
    csv.row(header);
    for (const auto& row : rows.rows) csv.row(row);
    return out.str();
}

std::vector<ScenarioFile> scenarioFiles(const ScenarioContent& content,
                                        const std::filesystem::path& patientsFolder) {
    std::vector<ScenarioFile> files;
    for (const auto& rows : content.tables)
        files.push_back({tableFileName(*rows.table), tableFile(rows)});
    // Sorting by name makes the CSV order independent of the order of the tables. Patient files
    // are appended afterwards, in row order with Intro before Picture.
    std::sort(files.begin(), files.end(),
              [](const ScenarioFile& a, const ScenarioFile& b) { return a.name < b.name; });
    const TableRows& patients = content.of("tblPatients");
    std::set<std::string> taken;
    for (std::size_t i = 0; i < patients.rows.size(); ++i) {
        for (const char* field : {"Intro", "Picture"}) {
            const std::string name = patients.cell(i, field).text();
            const std::filesystem::path path = patientFileIn(patientsFolder, name);
            // Names without a regular file are skipped. The name is recorded last, so a file
            // shared by two patients is added once.
            if (path.empty() || !std::filesystem::is_regular_file(path) ||
                !taken.insert(name).second)
                continue;
            // Binary mode keeps line ends untouched, so the checksum covers the file's exact
            // bytes.
            std::ifstream in(path, std::ios::binary);
            if (!in) continue;
            files.push_back({"Patients/" + name, std::string(std::istreambuf_iterator<char>(in),
                                                             std::istreambuf_iterator<char>())});
        }
    }
    return files;
}

// All bytes run into one digest in list order; the file names are not hashed.
std::string scenarioChecksum(const std::vector<ScenarioFile>& files) {
    Sha256 digest;
    for (const auto& file : files) digest.add(file.bytes);
    return digest.hex();
}

}  // namespace orvex::db
