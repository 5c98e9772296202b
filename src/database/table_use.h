// One use of the database as a scope: the table is opened when the use begins, and the recordset
// and the database are closed when it ends, so no handle outlives the use on any way out of it.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "database/database.h"

namespace orvex::db {

class TableUse {
public:
    TableUse(Database& database, const std::string& source, bool readOnly,
             const std::string& status, const std::vector<Value>& params = {})
        : database_(database), unwinding_(std::uncaught_exceptions()),
          recordset_(database.openTable(source, readOnly, status, params)) {}

    TableUse(const TableUse&) = delete;
    TableUse& operator=(const TableUse&) = delete;

    // Closing an updatable recordset stores its rows, and a failure to store must reach the
    // caller; while an exception is already on its way out, the use is only let go.
    ~TableUse() noexcept(false) {
        if (std::uncaught_exceptions() > unwinding_) {
            try {
                close();
            } catch (...) {
            }
        } else {
            close();
        }
    }

    // Ends the use before the scope does, for example before the next use begins.
    void close() {
        if (closed_) return;
        closed_ = true;
        try {
            recordset_.close();
        } catch (...) {
            database_.closeDatabase();
            throw;
        }
        database_.closeDatabase();
    }

    Recordset& operator*() { return recordset_; }
    Recordset* operator->() { return &recordset_; }

private:
    Database& database_;
    int unwinding_;
    Recordset recordset_;
    bool closed_ = false;
};

}  // namespace orvex::db
