#include "database/database.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace orvex::db {

struct Recordset::Impl {
    std::shared_ptr<Connection> connection;
    std::unique_ptr<Statement> statement;  // null once every row has been fetched
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;
    std::size_t position = 0;
    std::string table;        // updatable recordsets: the table they change
    bool updatable = false;
    bool inTransaction = false;
    int rowidColumn = -1;     // updatable recordsets carry each row's rowid
    enum class Editing { None, Adding, Changing } editing = Editing::None;
    std::map<std::string, Value> pending;   // fields set since addNew/edit, by name
    std::vector<std::string> pendingOrder;  // in the order they were set

    bool fetchUpTo(std::size_t index) {
        while (rows.size() <= index && statement) {
            std::vector<Value> row;
            if (statement->step(row)) rows.push_back(std::move(row));
            else statement.reset();
        }
        return index < rows.size();
    }

    int columnIndex(const std::string& name) const {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (static_cast<int>(i) != rowidColumn && columns[i] == name) return static_cast<int>(i);
        return -1;
    }

    void finish() {
        statement.reset();
        if (inTransaction && connection) {
            inTransaction = false;
            // Storing needs a moment without readers: wait for one that is reading right now
            // rather than lose the rows.
            connection->execute("PRAGMA busy_timeout = 10000");
            connection->execute("COMMIT");
        }
        connection.reset();
    }
};

Recordset::Recordset() = default;
Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

Recordset::~Recordset() {
    try {
        close();
    } catch (...) {
        // A commit that fails while unwinding cannot be reported; the engine rolls it back.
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
    if (impl_->editing == Impl::Editing::None) throw std::logic_error("setField outside addNew/edit");
    if (impl_->columnIndex(name) < 0) throw std::out_of_range("no field " + name + " in " + impl_->table);
    if (!impl_->pending.count(name)) impl_->pendingOrder.push_back(name);
    impl_->pending[name] = std::move(value);
}

void Recordset::addNew() {
    if (!impl_->updatable) throw std::logic_error("addNew on a read-only recordset");
    impl_->editing = Impl::Editing::Adding;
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
    if (d.editing == Impl::Editing::Adding) {
        std::string names, marks;
        for (const auto& name : d.pendingOrder) {
            names += (names.empty() ? "" : ", ") + bracketed(name);
            marks += marks.empty() ? "?" : ", ?";
        }
        d.connection->execute(names.empty()
            ? "INSERT INTO " + bracketed(d.table) + " DEFAULT VALUES"
            : "INSERT INTO " + bracketed(d.table) + " (" + names + ") VALUES (" + marks + ")",
            values);
    } else if (!d.pendingOrder.empty()) {
        std::string sets;
        for (const auto& name : d.pendingOrder) sets += (sets.empty() ? "" : ", ") + bracketed(name) + " = ?";
        values.push_back(d.rows[d.position][d.rowidColumn]);
        d.connection->execute("UPDATE " + bracketed(d.table) + " SET " + sets + " WHERE rowid = ?", values);
        for (const auto& name : d.pendingOrder) d.rows[d.position][d.columnIndex(name)] = d.pending[name];
    }
    d.editing = Impl::Editing::None;
    d.pending.clear();
    d.pendingOrder.clear();
}

void Recordset::close() {
    if (impl_) {
        auto impl = std::move(impl_);
        impl->finish();
    }
}

Database::Database(Backend& backend, ui::Host& host, Random& random)
    : backend_(backend), host_(host), random_(random) {}

namespace {

bool isQuery(const std::string& source) {
    return source.find(' ') != std::string::npos;
}

// The table an updatable query changes: the one after "SELECT * FROM".
std::optional<std::string> updatableTable(const std::string& source) {
    static const std::string prefix = "SELECT * FROM [";
    if (source.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    auto end = source.find(']', prefix.size());
    if (end == std::string::npos) return std::nullopt;
    return source.substr(prefix.size(), end - prefix.size());
}

}  // namespace

Recordset Database::openRecordset(const std::string& source, bool readOnly,
                                  const std::vector<Value>& params) {
    if (!current_)
        throw EngineError(91, "Object variable or With block variable not set",
                          ErrorClass::MissingReference);
    auto impl = std::make_unique<Recordset::Impl>();
    impl->connection = current_;
    std::string sql;
    if (readOnly) {
        sql = isQuery(source) ? source : "SELECT * FROM " + bracketed(source);
        impl->table = isQuery(source) ? std::string() : source;
    } else {
        std::string table = source;
        std::string rest;
        if (isQuery(source)) {
            auto found = updatableTable(source);
            if (!found) throw std::invalid_argument("an updatable query must select * from one table");
            table = *found;
            rest = source.substr(std::string("SELECT * FROM [").size() + table.size() + 1);
        }
        sql = "SELECT rowid AS [rowid()], * FROM " + bracketed(table) + rest;
        impl->table = table;
        impl->updatable = true;
        // The write lock is taken here, so that a lock conflict shows while the table is opened,
        // where it is retried, and never while a row is stored.
        current_->execute("BEGIN IMMEDIATE");
        impl->inTransaction = true;
    }
    try {
        impl->statement = current_->query(sql, params);
    } catch (...) {
        if (impl->inTransaction) current_->execute("ROLLBACK");
        throw;
    }
    impl->columns = impl->statement->columns();
    if (impl->updatable) impl->rowidColumn = 0;
    return Recordset(std::move(impl));
}

Recordset Database::openTable(const std::string& source, bool readOnly, const std::string& status,
                              const std::vector<Value>& params) {
    int retryCounter = 0;
    bool databaseOpen = false;  // the step that failed: opening the database or the recordset
    for (;;) {
        try {
            if (!databaseOpen) {
                current_.reset();
                current_ = backend_.open(readOnly);
                databaseOpen = true;
            }
            return openRecordset(source, readOnly, params);
        } catch (const EngineError& error) {
            switch (error.errorClass) {
            case ErrorClass::MissingReference:
                databaseOpen = false;  // open it again, then retry the recordset
                break;
            case ErrorClass::ChangedData:
                break;
            case ErrorClass::Lock: {
                ++retryCounter;
                if (retryCounter > 10) {
                    if (host_.askYesNo(std::string(error.what()) + " Retry?", ui::applicationTitle,
                                       ui::Icon::Question))
                        retryCounter = 1;
                    else {
                        generalErrorDialog(error, status);
                        break;
                    }
                }
                host_.processEvents();
                int steps = static_cast<int>(random_.uniform() * 3000) + 1000;
                host_.sleep(std::chrono::microseconds(static_cast<long long>(retryCounter) *
                                                      retryCounter * steps * pauseStepMicroseconds));
                break;
            }
            case ErrorClass::Other:
                generalErrorDialog(error, status);
                break;
            }
        }
    }
}

void Database::generalErrorDialog(const EngineError& error, const std::string& status) {
    std::string text = "Error " + std::to_string(error.number) + ": " + error.what() + "\n" +
                       "Status was " + status + "\n" + "Retry?";
    if (host_.messageBox(text, ui::Buttons::YesNo, ui::Icon::None, "Problems opening table") !=
        ui::Answer::Yes)
        host_.endProgram();
}

void Database::closeDatabase() { current_.reset(); }

}  // namespace orvex::db
