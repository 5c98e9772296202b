// The storage engine behind the experiment database, as an interface: the encrypted SQLite file
// is one implementation; a server engine for a lab of several stations would be another.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/value.h"

namespace orvex::db {

// How the table access treats an engine error.
enum class ErrorClass {
    MissingReference,  // the shared database reference was cleared by a nested use
    ChangedData,       // another user changed the same data; retried at once
    Lock,              // file or record locked by another user; retried with growing pauses
    Other,             // everything else: the general error dialog
};

struct EngineError : std::runtime_error {
    EngineError(int number, const std::string& description, ErrorClass errorClass)
        : std::runtime_error(description), number(number), errorClass(errorClass) {}
    int number;
    ErrorClass errorClass;
};

// A prepared query positioned before its first row.
class Statement {
public:
    virtual ~Statement() = default;
    virtual const std::vector<std::string>& columns() const = 0;
    // The next row into `row`; false after the last.
    virtual bool step(std::vector<Value>& row) = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual std::unique_ptr<Statement> query(const std::string& sql,
                                             const std::vector<Value>& params) = 0;
    virtual void execute(const std::string& sql, const std::vector<Value>& params = {}) = 0;
    virtual std::int64_t lastInsertId() = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Opens the database shared, read-only when asked; throws EngineError.
    virtual std::unique_ptr<Connection> open(bool readOnly) = 0;
};

}  // namespace orvex::db
