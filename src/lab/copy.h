// orvex-lab copy: a study's database from the embedded file to a server, or back, every table
// in a transaction of its own, checked by row counts and a checksum per table at the end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "database/backend.h"

namespace orvex::lab {

struct TableCopy {
    std::string table;
    std::size_t rows = 0;
    std::string checksum;  // SHA-256 over the table's rows, in any order, as the program reads them
};

// Every table of the study, as the table description lists them.
std::vector<std::string> studyTables();

// The row count and checksum of a table as `backend` serves it.
TableCopy describeTable(db::Backend& backend, const std::string& table);

// Copies every table of `from` into `to`, whose tables must all be empty. Throws LabError
// naming the table at fault, and when the copy does not read back the same.
std::vector<TableCopy> copyStudy(db::Backend& from, db::Backend& to);

}  // namespace orvex::lab
