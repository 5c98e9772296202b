// orvex-lab copy: a study's database into another, all or nothing. The target is filled in one
// transaction (on a server with the schema made in it too, and every table locked against the
// stations), checked by row counts and a checksum per table before that transaction commits; a
// copy cut off anywhere leaves the target as it was.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/backend.h"
#include "lab/progress.h"

namespace orvex::lab {

struct TableCopy {
    std::string table;
    std::size_t rows = 0;
    std::string checksum;  // SHA-256 over the table's rows, in any order, as the program reads them
    bool operator==(const TableCopy&) const = default;
};

// Every table of the study, as the table description lists them.
std::vector<std::string> studyTables();

// The row count and checksum of a table as `backend` serves it, or as `connection` sees it.
TableCopy describeTable(db::Backend& backend, const std::string& table);
TableCopy describeTable(db::Connection& connection, const std::string& table);

struct CopyTarget {
    db::Backend* backend = nullptr;
    std::string name;     // for messages: the file, or the server's database
    bool server = false;  // a server's database, whose schema the copy makes when it has none
    // Accept a target that holds only what a station's first start puts there: the demo
    // scenario and options, no participant and no recorded row. The copy replaces it.
    bool replaceDemo = false;
    // Called after each table is copied, inside the transaction (tests cut the copy off here).
    std::function<void(const std::string& table)> afterTable{};
    // Shows the table being copied or compared, when given.
    Progress* progress = nullptr;
};

// Copies every table of `from` into the target, whose tables must all be empty (or hold the
// demo content, with replaceDemo). A server's tables are analyzed once the copy is committed
// (db::analyzeTables). Throws LabError naming what is at fault: a target that holds
// rows, one a cut-off copy left incomplete, a table that does not read back the same, an engine
// error; the target is then left as it was.
std::vector<TableCopy> copyStudy(db::Backend& from, const CopyTarget& to);

// Copies the study into the database file `file`, which must not exist; it appears complete
// or not at all.
std::vector<TableCopy> copyStudyToNewFile(db::Backend& from, const std::filesystem::path& file,
                                          const std::string& password,
                                          Progress* progress = nullptr);

}  // namespace orvex::lab
