// A study's scenario as plain rows, and as the files that stand for it: each scenario table as
// the file `orvex-lab scenario export` writes, and each patient's description and picture file.
// Those files in their one order are the scenario's canonical form; its SHA-256 is the checksum
// every trial records, so the same content gives the same checksum on a file or a server, and
// the files are what dataScenarioContent keeps to rebuild the scenario later.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "database/backend.h"
#include "database/database.h"
#include "database/table_description.h"

namespace orvex::db {

struct TableRows {
    const TableDescription* table = nullptr;
    std::vector<std::vector<Value>> rows;  // fields in the description's order
    std::vector<int> lines;                // the file line of each row; empty from the database
    std::string source() const;            // the table's name, or its file's
    // Where row i is, for a message: its file line, or its position in the table.
    std::string rowText(std::size_t i) const;
    Value cell(std::size_t row, std::string_view field) const;
};

struct ScenarioContent {
    std::vector<TableRows> tables;  // in the order of scenarioTables()
    // Throws std::out_of_range for a table that is no scenario table.
    const TableRows& of(std::string_view table) const;
};

// Every scenario table, rows in stored order: on a connection of the tool, or through the
// program's own table access (with its retry and dialogs, under `status`).
ScenarioContent readScenario(Connection& connection);
ScenarioContent readScenario(Database& database, const std::string& status);

// "tblBaseRates.csv".
std::string tableFileName(const TableDescription& table);

// The file of a table as the scenario export writes it: the header row of the description's
// fields, then the rows in stored order.
std::string tableFile(const TableRows& rows);

struct ScenarioFile {
    std::string name;   // "tblBaseRates.csv", "Patients/jo.txt"
    std::string bytes;  // the file as it lies on disk
};

// The canonical form: the tables' files in name order, then for each patient of tblPatients in
// stored order its description (Intro) and its picture, each file once. A patient file that is
// not there, or whose name is no plain name in `patientsFolder`, is left out, as the program
// shows the patient without it.
std::vector<ScenarioFile> scenarioFiles(const ScenarioContent& content,
                                        const std::filesystem::path& patientsFolder);

// SHA-256 of the files' bytes, one after the other in the canonical order.
std::string scenarioChecksum(const std::vector<ScenarioFile>& files);

}  // namespace orvex::db
