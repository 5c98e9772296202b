#include "database/database.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include "database/postgres_schema.h"

namespace orvex::db {

struct Recordset::Impl {
    Database* owner = nullptr;  // set once openTable returns: later errors go to its dialogs
    std::string status;
    std::shared_ptr<Connection> connection;
    std::string sql;  // the query, run again when a fetch is tried again
    std::vector<Value> params;
    std::unique_ptr<Statement> statement;  // null once every row has been fetched
    bool exhausted = false;
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;
    std::size_t position = 0;
    std::string table;  // updatable recordsets: the table they change
    std::string named;  // the table the error dialogs name
    bool updatable = false;
    bool inTransaction = false;
    bool once = false;        // the row being added is left out when its unique key is stored
    std::string participant;  // the Subject of the rows this use stores, as logged in
    int rowidColumn = -1;     // updatable recordsets carry each row's rowid
    enum class Editing { None, Adding, Changing } editing = Editing::None;
    std::map<std::string, Value> pending;   // fields set since addNew/edit, by name
    std::vector<std::string> pendingOrder;  // in the order they were set
    // The changes of this use so far, replayed when a store is tried again in a new transaction.
    std::vector<std::pair<std::string, std::vector<Value>>> stored;

    // One attempt at the next row; throws EngineError.
    bool fetchOne() {
        if (!statement) {
            // Tried again after a failure: run the query again past the rows already held.
            statement = connection->query(sql, params);
            std::vector<Value> skipped;
            for (std::size_t i = 0; i < rows.size(); ++i)
                if (!statement->step(skipped)) break;
        }
        std::vector<Value> row;
        if (statement->step(row)) {
            rows.push_back(std::move(row));
            return true;
        }
        statement.reset();
        exhausted = true;
        return false;
    }

    bool fetchUpTo(std::size_t index) {
        int retryCounter = 0;
        while (rows.size() <= index && !exhausted) {
            try {
                fetchOne();
            } catch (const EngineError& error) {
                statement.reset();
                if (!owner) throw;  // still inside openTable, which handles it
                owner->meet(error, status, named, retryCounter);
            }
        }
        return index < rows.size();
    }

    int columnIndex(const std::string& name) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (static_cast<int>(i) != rowidColumn && columns[i] == name)
                return static_cast<int>(i);
        return -1;
    }

    void rollback() {
        statement.reset();
        if (inTransaction && connection) {
            try {
                connection->execute("ROLLBACK");
            } catch (const EngineError&) {
                // The engine may have rolled it back itself (a full disk, an I/O error).
            }
        }
        inTransaction = false;
    }

    // A step of storing (a row's INSERT or UPDATE, the COMMIT), tried until it succeeds. A
    // failed attempt gives up its transaction, so that no lock is held while the lock retry
    // pauses or a dialog waits for an answer, and a retry replays this use's changes in a new
    // transaction on a new connection.
    void store(const std::function<void()>& step) {
        int retryCounter = 0;
        bool fresh = false;
        for (;;) {
            try {
                if (fresh) {
                    connection = owner->backend_.open(false);
                    connection->beginWrite(table);
                    inTransaction = true;
                    for (const auto& [text, values] : stored) connection->execute(text, values);
                }
                step();
                return;
            } catch (const EngineError& error) {
                rollback();
                fresh = true;
                owner->meet(error, status, named, retryCounter, participant);
            }
        }
    }

    void finish() {
        statement.reset();
        if (inTransaction && connection)
            store([this] {
                connection->execute("COMMIT");
                inTransaction = false;
            });
        connection.reset();
    }
};

Recordset::Recordset() = default;
Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

Recordset::~Recordset() {
    if (!impl_) return;
    if (std::uncaught_exceptions() > 0) {
        // A use cut off by an error stores nothing: its changes are rolled back, not committed.
        auto impl = std::move(impl_);
        impl->rollback();
        return;
    }
    try {
        close();
    } catch (...) {
        // Ending the program from a dialog cannot go on from a destructor.
    }
}

bool Recordset::eof() { return !impl_ || !impl_->fetchUpTo(impl_->position); }

void Recordset::moveNext() {
    if (!eof()) ++impl_->position;
}

void Recordset::moveFirst() { impl_->position = 0; }

void Recordset::moveLast() {
    impl_->fetchUpTo(static_cast<std::size_t>(-2));
    impl_->position = impl_->rows.empty() ? 0 : impl_->rows.size() - 1;
}

int Recordset::recordCount() {
    impl_->fetchUpTo(static_cast<std::size_t>(-2));
    return static_cast<int>(impl_->rows.size());
}

bool Recordset::hasField(const std::string& name) const { return impl_->columnIndex(name) >= 0; }

Value Recordset::field(const std::string& name) {
    int column = impl_->columnIndex(name);
    if (column < 0) throw std::out_of_range("no field " + name + " in " + impl_->table);
    if (impl_->editing != Impl::Editing::None) {
        auto found = impl_->pending.find(name);
        if (found != impl_->pending.end()) return found->second;
        if (impl_->editing == Impl::Editing::Adding) return {};
    }
    if (!impl_->fetchUpTo(impl_->position)) throw std::out_of_range("no current row");
    return impl_->rows[impl_->position][column];
}

void Recordset::setField(const std::string& name, Value value) {
    if (impl_->editing == Impl::Editing::None)
        throw std::logic_error("setField outside addNew/edit");
    if (impl_->columnIndex(name) < 0)
        throw std::out_of_range("no field " + name + " in " + impl_->table);
    if (!impl_->pending.count(name)) impl_->pendingOrder.push_back(name);
    impl_->pending[name] = std::move(value);
}

void Recordset::addNewOnce() {
    addNew();
    impl_->once = true;
}

void Recordset::addNew() {
    if (!impl_->updatable) throw std::logic_error("addNew on a read-only recordset");
    impl_->editing = Impl::Editing::Adding;
    impl_->once = false;
    impl_->pending.clear();
    impl_->pendingOrder.clear();
}

void Recordset::edit() {
    if (!impl_->updatable) throw std::logic_error("edit on a read-only recordset");
    if (eof()) throw std::out_of_range("edit with no current row");
    impl_->editing = Impl::Editing::Changing;
    impl_->pending.clear();
    impl_->pendingOrder.clear();
}

namespace {
std::string bracketed(const std::string& name) { return "[" + name + "]"; }
}  // namespace

void Recordset::update() {
    Impl& d = *impl_;
    if (d.editing == Impl::Editing::None) throw std::logic_error("update without addNew/edit");
    std::vector<Value> values;
    for (const auto& name : d.pendingOrder) values.push_back(d.pending[name]);
    if (d.pending.count("Subject")) d.participant = d.pending["Subject"].text();
    std::string sql;
    if (d.editing == Impl::Editing::Adding) {
        std::string names, marks;
        for (const auto& name : d.pendingOrder) {
            names += (names.empty() ? "" : ", ") + bracketed(name);
            marks += marks.empty() ? "?" : ", ?";
        }
        // The row left out on a unique key already stored: the file's own form, which the
        // server's dialect gives as ON CONFLICT DO NOTHING.
        const std::string insert = d.once ? "INSERT OR IGNORE INTO " : "INSERT INTO ";
        sql = names.empty()
                  ? insert + bracketed(d.table) + " DEFAULT VALUES"
                  : insert + bracketed(d.table) + " (" + names + ") VALUES (" + marks + ")";
    } else if (!d.pendingOrder.empty()) {
        std::string sets;
        for (const auto& name : d.pendingOrder)
            sets += (sets.empty() ? "" : ", ") + bracketed(name) + " = ?";
        values.push_back(d.rows[d.position][d.rowidColumn]);
        sql = "UPDATE " + bracketed(d.table) + " SET " + sets + " WHERE rowid = ?";
    }
    if (!sql.empty()) {
        d.store([&] { d.connection->execute(sql, values); });
        d.stored.emplace_back(sql, values);
        if (d.editing == Impl::Editing::Changing)
            for (const auto& name : d.pendingOrder)
                d.rows[d.position][d.columnIndex(name)] = d.pending[name];
    }
    d.editing = Impl::Editing::None;
    d.once = false;
    d.pending.clear();
    d.pendingOrder.clear();
}

void Recordset::addRowTo(const std::string& table,
                         const std::vector<std::pair<std::string, Value>>& fields) {
    Impl& d = *impl_;
    if (!d.updatable) throw std::logic_error("addRowTo on a read-only recordset");
    std::string names, marks;
    std::vector<Value> values;
    for (const auto& [name, value] : fields) {
        names += (names.empty() ? "" : ", ") + bracketed(name);
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(value);
        if (name == "Subject") d.participant = value.text();
    }
    const std::string sql =
        "INSERT INTO " + bracketed(table) + " (" + names + ") VALUES (" + marks + ")";
    d.store([&] { d.connection->execute(sql, values); });
    d.stored.emplace_back(sql, values);
}

void Recordset::close() {
    if (impl_) {
        auto impl = std::move(impl_);
        impl->finish();
    }
}

Database::Database(Backend& backend, ui::Host& host) : backend_(backend), host_(host) {}

namespace {

bool isQuery(const std::string& source) { return source.find(' ') != std::string::npos; }

// The table an updatable query changes: the one after "SELECT * FROM".
std::optional<std::string> updatableTable(const std::string& source) {
    static const std::string prefix = "SELECT * FROM [";
    if (source.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    auto end = source.find(']', prefix.size());
    if (end == std::string::npos) return std::nullopt;
    return source.substr(prefix.size(), end - prefix.size());
}

// The table a source reads: the table itself, or the first one a query names after FROM.
std::string tableOf(const std::string& source) {
    if (!isQuery(source)) return source;
    auto from = source.find("FROM [");
    if (from == std::string::npos) return {};
    auto end = source.find(']', from + 6);
    return end == std::string::npos ? std::string() : source.substr(from + 6, end - from - 6);
}

}  // namespace

Recordset Database::openRecordset(const std::string& source, bool readOnly,
                                  const std::string& status, const std::vector<Value>& params) {
    if (!current_)
        throw EngineError(91, "Object variable or With block variable not set",
                          ErrorClass::MissingReference);
    auto impl = std::make_unique<Recordset::Impl>();
    impl->connection = current_;
    impl->status = status;
    impl->params = params;
    impl->named = tableOf(source);
    if (readOnly) {
        impl->sql = isQuery(source) ? source : "SELECT * FROM " + bracketed(source);
        impl->table = isQuery(source) ? std::string() : source;
    } else {
        std::string table = source;
        std::string rest;
        if (isQuery(source)) {
            auto found = updatableTable(source);
            if (!found)
                throw std::invalid_argument("an updatable query must select * from one table");
            table = *found;
            rest = source.substr(std::string("SELECT * FROM [").size() + table.size() + 1);
        }
        impl->sql = "SELECT rowid AS [rowid()], * FROM " + bracketed(table) + rest;
        impl->table = table;
        impl->updatable = true;
        // The write lock is taken here, so that a lock conflict shows while the table is opened,
        // where it is retried, and never while a row is stored.
        current_->beginWrite(table);
        impl->inTransaction = true;
    }
    try {
        impl->statement = current_->query(impl->sql, params);
        impl->columns = impl->statement->columns();
        // A snapshot is read whole here and an updatable recordset up to its first row, so that
        // an error met on the way (a lock taken just now, a damaged page) is retried or reported
        // like any error of opening the table. A snapshot then holds no lock of the file.
        impl->fetchUpTo(readOnly ? static_cast<std::size_t>(-2) : 0);
    } catch (...) {
        impl->rollback();
        throw;
    }
    if (impl->updatable) impl->rowidColumn = 0;
    impl->owner = this;
    return Recordset(std::move(impl));
}

void Database::holdWritesFor(std::shared_ptr<IntegrityCheck> check) {
    integrity_ = std::move(check);
}

void Database::settleIntegrity(const std::string& status, bool wait) {
    if (!integrity_ || (!wait && !integrity_->finished())) return;
    ui::Host::Freeze freeze(host_);
    std::optional<EngineError> fault = integrity_->verdict();
    while (fault) {
        generalErrorDialog(*fault, status, {});  // ends the program on No
        fault = checkIntegrity(backend_);
    }
    integrity_.reset();
}

Recordset Database::openTable(const std::string& source, bool readOnly, const std::string& status,
                              const std::vector<Value>& params) {
    if (!readOnly) settleIntegrity(status, true);
    const std::string table = tableOf(source);
    int retryCounter = 0;
    bool databaseOpen = false;  // the step that failed: opening the database or the recordset
    for (;;) {
        try {
            if (!databaseOpen) {
                current_.reset();
                current_ = backend_.open(readOnly);
                databaseOpen = true;
            }
            return openRecordset(source, readOnly, status, params);
        } catch (const EngineError& error) {
            if (error.errorClass == ErrorClass::MissingReference) {
                databaseOpen = false;  // open it again, then retry the recordset
            } else {
                meet(error, status, table, retryCounter);
                // A retry after any fault but a lock starts from a new connection: one opened
                // while the cause stood (a folder or file that could not be written, a server
                // that went away) keeps it, and would meet the same error however it was mended.
                if (error.errorClass != ErrorClass::Lock || (current_ && current_->broken()))
                    databaseOpen = false;
            }
        }
    }
}

// The run stands still while a use waits here: no timer ticks and no click reaches a screen in
// the pauses or while a question is open, so the action that waits finds the episode as it left
// it (a tick would otherwise end the episode, or a health step clear a treatment's effect, in
// the middle of the action) and time spent waiting is not simulated time.
void Database::meet(const EngineError& error, const std::string& status, const std::string& table,
                    int& retryCounter, const std::string& participant) {
    switch (error.errorClass) {
    case ErrorClass::MissingReference:
    case ErrorClass::ChangedData: return;
    case ErrorClass::Lock: {
        ui::Host::Freeze freeze(host_);
        ++retryCounter;
        if (retryCounter > 10) {
            if (!host_.askYesNo(std::string(error.what()) + " Retry?", ui::applicationTitle,
                                ui::Icon::Question)) {
                generalErrorDialog(error, status, table);
                return;
            }
            retryCounter = 1;
        }
        int steps = static_cast<int>(waiting_.uniform() * 3000) + 1000;
        host_.sleep(std::chrono::microseconds(static_cast<long long>(retryCounter) * retryCounter *
                                              steps * pauseStepMicroseconds));
        return;
    }
    case ErrorClass::Other: {
        ui::Host::Freeze freeze(host_);
        generalErrorDialog(error, status, table, participant);
        return;
    }
    }
}

// The description names the table the use was on, so that a fault of the file (a damaged page,
// a missing table) can be told from another without the engine's own words saying where.
void Database::generalErrorDialog(const EngineError& error, const std::string& status,
                                  const std::string& table, const std::string& participant) {
    std::string description = error.what();
    if (!table.empty()) description += " (table " + table + ")";
    // The one fault a moderator can tell at once: the participant logged in at two stations.
    const std::string what = !participant.empty() && takenAtAnotherStation(error)
                                 ? participant + " is working at another station"
                                 : "Error " + error.codeText() + ": " + description;
    std::string text = what + "\n" + "Status was " + status + "\n" + "Retry?";
    if (host_.messageBox(text, ui::Buttons::YesNo, ui::Icon::None, "Problems opening table") !=
        ui::Answer::Yes)
        host_.endProgram();
}

void Database::closeDatabase() { current_.reset(); }

}  // namespace orvex::db
