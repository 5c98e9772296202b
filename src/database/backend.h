// The storage engine behind the experiment database, as an interface: the encrypted SQLite file
// is one implementation; a server engine for a lab of several stations would be another.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    // A server names its errors by a five-character code (SQLSTATE) rather than a number.
    EngineError(std::string code, const std::string& description, ErrorClass errorClass)
        : std::runtime_error(description), number(0), errorClass(errorClass),
          code(std::move(code)) {}
    int number;
    ErrorClass errorClass;
    std::string code;
    // The constraint or unique index that refused a row, where the engine names it (a server).
    std::string constraint;

    // The engine's name of the error, as the general dialog shows it.
    std::string codeText() const { return code.empty() ? std::to_string(number) : code; }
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

    // Starts the transaction of an updatable recordset on `table`, taking the lock that lets no
    // other writer in the way of its stores: on the file the write lock of the whole file.
    virtual void beginWrite(const std::string& table) {
        (void)table;
        execute("BEGIN IMMEDIATE");
    }
    // Starts a transaction whose reads all see the database at one moment, however long they
    // take and whatever others store meanwhile.
    virtual void beginSnapshot() { execute("BEGIN"); }
    // A connection whose link to its engine is gone (a server that stopped): every further
    // step on it fails, so a retry must open a new one.
    virtual bool broken() const { return false; }
};

class Backend {
public:
    virtual ~Backend() = default;
    // Opens the database shared, read-only when asked; throws EngineError.
    virtual std::unique_ptr<Connection> open(bool readOnly) = 0;
    // The engine's check of the file's own pages and trees, as a job that may run on another
    // thread while this object goes on serving the program: it shares nothing with it. The job
    // gives nothing for a sound file, else the error that stands for the fault (see
    // integrity_check.h). Empty for an engine that keeps its storage itself (a server).
    virtual std::function<std::optional<EngineError>()> integrityJob() const { return {}; }
};

}  // namespace orvex::db
