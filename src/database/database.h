// The one way the system reaches its database. Every use opens the file, works on one recordset
// and closes it again: openTable(...), the recordset's work, close(), closeDatabase(). No handle
// stays open between uses.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "database/backend.h"
#include "database/integrity_check.h"
#include "database/value.h"
#include "ui/host.h"

namespace orvex::db {

// An open result: the rows of a table or a query, positioned on the first row. Read-only
// recordsets are snapshots, read whole while the table is opened; updatable ones add and edit
// rows of one table and hold its write lock until they are closed, when their changes are
// committed. An engine error met while storing or fetching after openTable has returned gets
// the same lock retry and dialogs as one met while opening, under the status text of the use.
class Recordset {
public:
    Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    ~Recordset();

    bool eof();
    void moveNext();
    void moveFirst();
    void moveLast();
    int recordCount();

    // A field of the current row, or of the row being added or edited. Throws std::out_of_range
    // for a field the source does not have.
    Value field(const std::string& name);
    bool hasField(const std::string& name) const;
    void setField(const std::string& name, Value value);

    void addNew();
    // As addNew, for a row whose unique key (a participant's name) another station may store at
    // the same moment: when that key is stored already, update() leaves the row out, silently,
    // and the row stored stands. The caller reads it back.
    void addNewOnce();
    void edit();
    void update();  // stores the row being added or edited
    // Adds a row to another table in this use's transaction, so that it is stored together
    // with this recordset's rows or not at all (and tried again with them). Updatable
    // recordsets only.
    void addRowTo(const std::string& table,
                  const std::vector<std::pair<std::string, Value>>& fields);
    void close();

    struct Impl;

private:
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    friend class Database;
};

class Database {
public:
    Database(Backend& backend, ui::Host& host);

    // Opens the database and a recordset on `source`: a table name ("dataEvents") or a query text
    // with [bracketed] names and ? parameters. Updatable queries select * from one table.
    // Engine errors are retried or reported as the system's dialogs say; answering No to the
    // general dialog ends the program. While a use waits (a pause of the lock retry, its
    // question, the general dialog) the run's events are frozen (ui::Host::Freeze): no timer
    // fires and no screen takes input until the wait is over.
    Recordset openTable(const std::string& source, bool readOnly, const std::string& status,
                        const std::vector<Value>& params = {});
    void closeDatabase();

    bool isOpen() const { return current_ != nullptr; }

    // The file's check of itself, started when the program starts. Until it has passed, a use
    // that writes waits for its verdict before it opens anything, so that nothing is stored in
    // a damaged file: a fault goes to the general dialog under that use's status text, where
    // Yes runs the check again and No ends the program. Uses that only read do not wait.
    void holdWritesFor(std::shared_ptr<IntegrityCheck> check);
    // Settles the check under `status` as a write would, waiting for its verdict only when
    // `wait` is set; nothing when it has not finished and `wait` is not set, or has passed.
    void settleIntegrity(const std::string& status, bool wait);

    // One step of the idle pause of the lock retry, in microseconds of sleep.
    static constexpr int pauseStepMicroseconds = 1;
    // The pauses draw from a generator of their own, never from the run's: a seeded run then
    // makes the same draws however often another program's lock got in its way.

private:
    friend class Recordset;

    Recordset openRecordset(const std::string& source, bool readOnly, const std::string& status,
                            const std::vector<Value>& params);
    // Returns when the step that met `error` is to be tried again; ends the program when the
    // moderator answers No.
    // `participant`: the Subject of the rows the use stores, which the dialog names when the
    // participant's trial or event number is taken at another station.
    void meet(const EngineError& error, const std::string& status, const std::string& table,
              int& retryCounter, const std::string& participant = {});
    void generalErrorDialog(const EngineError& error, const std::string& status,
                            const std::string& table, const std::string& participant = {});

    Backend& backend_;
    ui::Host& host_;
    Random waiting_;  // the lock retry's pauses
    std::shared_ptr<Connection> current_;
    std::shared_ptr<IntegrityCheck> integrity_;  // until the check has passed
};

}  // namespace orvex::db
