#include "database/postgres_backend.h"

#include <libpq-fe.h>
#include <openssl/crypto.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace orvex::db {
namespace {

// Type numbers of the server's built-in types (pg_type), fixed since its first releases.
constexpr Oid boolOid = 16, byteaOid = 17, int8Oid = 20, int2Oid = 21, int4Oid = 23,
              float4Oid = 700, float8Oid = 701, numericOid = 1700;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// bytea in the server's text output: "\x" and two hex digits per byte.
Bytes bytesOfHex(const char* text, std::size_t length) {
    Bytes out;
    if (length < 2 || text[0] != '\\' || text[1] != 'x') return out;
    out.data.reserve((length - 2) / 2);
    for (std::size_t i = 2; i + 1 < length; i += 2)
        out.data += static_cast<char>(hexDigit(text[i]) * 16 + hexDigit(text[i + 1]));
    return out;
}

ErrorClass classify(const std::string& state) {
    // lock_not_available (a NOWAIT lock or lock_timeout), serialization_failure,
    // deadlock_detected: another station holds what this use needs for a moment.
    if (state == "55P03" || state == "40001" || state == "40P01") return ErrorClass::Lock;
    return ErrorClass::Other;
}

std::string trimmedMessage(const char* text) {
    std::string message = text ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

// A failure without a code of its own is the link to the server failing.
constexpr const char* connectionFailure = "08006";

[[noreturn]] void fail(PGconn* conn, const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* constraint = result ? PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME) : nullptr;
    std::string code = state ? state : connectionFailure;
    std::string message = trimmedMessage(primary ? primary : PQerrorMessage(conn));
    EngineError error(code, message, classify(code));
    if (constraint) error.constraint = constraint;
    throw error;
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

Value readValue(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column)) return {};
    const char* text = PQgetvalue(result, row, column);
    switch (PQftype(result, column)) {
    case boolOid: return Value(static_cast<std::int64_t>(text[0] == 't' ? 1 : 0));
    case int2Oid:
    case int4Oid:
    case int8Oid: return Value(static_cast<std::int64_t>(std::strtoll(text, nullptr, 10)));
    case float4Oid:
    case float8Oid:
    case numericOid: return Value(std::strtod(text, nullptr));
    case byteaOid:
        return Value(bytesOfHex(text, static_cast<std::size_t>(PQgetlength(result, row, column))));
    default:
        return Value(std::string(text, static_cast<std::size_t>(PQgetlength(result, row, column))));
    }
}

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The rows of a query: the whole result at once, or, for a query inside a transaction, the
// rows of a cursor fetched in batches as they are stepped through.
class PgStatement : public Statement {
public:
    // `fetch` gives the next batch of rows, or null when the result was given whole; `close`
    // lets the cursor go, so that it holds nothing of its tables past the statement.
    PgStatement(Result result, std::function<Result()> fetch, std::function<void()> close)
        : result_(std::move(result)), fetch_(std::move(fetch)), close_(std::move(close)) {
        int n = PQnfields(result_.get());
        for (int i = 0; i < n; ++i) {
            std::string name = PQfname(result_.get(), i);
            // Every table carries a row number of its own, which stands for the file's rowid:
            // like the file's, it is no field of the table and never part of "*".
            if (name == "rowid" && PQftable(result_.get(), i) != InvalidOid) continue;
            columns_.push_back(name);
            kept_.push_back(i);
        }
    }

    ~PgStatement() override {
        if (close_) close_();
    }

    const std::vector<std::string>& columns() const override { return columns_; }

    bool step(std::vector<Value>& row) override {
        if (next_ >= PQntuples(result_.get())) {
            if (!fetch_ || done_) return false;
            result_ = fetch_();
            next_ = 0;
            if (PQntuples(result_.get()) == 0) {
                done_ = true;
                return false;
            }
        }
        row.resize(kept_.size());
        for (std::size_t i = 0; i < kept_.size(); ++i)
            row[i] = readValue(result_.get(), next_, kept_[i]);
        ++next_;
        return true;
    }

private:
    Result result_;
    std::function<Result()> fetch_;
    std::function<void()> close_;
    bool done_ = false;
    std::vector<std::string> columns_;
    std::vector<int> kept_;
    int next_ = 0;
};

// Booleans go as 1 and 0, as the file stores them, which a Boolean, whole-number or text
// field of the server takes alike.
std::string parameterText(const Value& value) {
    if (value.isBoolean()) return value.boolean() ? "1" : "0";
    if (value.isDouble()) {
        double v = value.number();
        if (std::isnan(v)) return "NaN";
        if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
        char buffer[64];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        return std::string(buffer, end);
    }
    return value.text();
}

class PgConnection : public Connection {
public:
    explicit PgConnection(PGconn* conn) : conn_(conn) {}
    ~PgConnection() override { PQfinish(conn_); }

    // Inside a transaction (an updatable recordset, an export) a read goes through a cursor:
    // what it costs grows with the rows stepped through, not with the table, so a store that
    // opens its table and adds one row reads at most one. The first batch is a single row, and
    // each further one is larger, so a whole read takes few round trips.
    std::unique_ptr<Statement> query(const std::string& sql,
                                     const std::vector<Value>& params) override {
        if (PQtransactionStatus(conn_) != PQTRANS_INTRANS || !isRead(sql))
            return std::make_unique<PgStatement>(run(sql, params), nullptr, nullptr);
        const std::string cursor = "orvex_rows_" + std::to_string(++cursors_);
        run("DECLARE " + cursor + " NO SCROLL CURSOR FOR " + sql, params);
        auto batch = std::make_shared<int>(1);
        auto fetch = [this, cursor, batch] {
            Result rows = run("FETCH " + std::to_string(*batch) + " FROM " + cursor, {});
            *batch = std::min(*batch * 8, 4096);
            return rows;
        };
        auto close = [this, cursor] {
            // A cursor ends with its transaction; one still open is closed here. A failure
            // (the link gone) leaves it to the end of the transaction.
            if (PQtransactionStatus(conn_) != PQTRANS_INTRANS) return;
            Result closed(PQexec(conn_, ("CLOSE " + cursor).c_str()));
        };
        Result first;
        try {
            first = fetch();
        } catch (...) {
            close();
            throw;
        }
        return std::make_unique<PgStatement>(std::move(first), fetch, close);
    }

    void execute(const std::string& sql, const std::vector<Value>& params = {}) override {
        run(sql, params);
    }

    std::int64_t lastInsertId() override {
        std::vector<Value> row;
        auto statement = query("SELECT lastval()", {});
        return statement->step(row) ? row[0].integer() : 0;
    }

    // ROW EXCLUSIVE is the lock every insert and update takes anyway: stations writing rows
    // of one table never keep each other out, while another program holding the table
    // (LOCK TABLE … EXCLUSIVE, a copy into it) is met here at once and retried.
    //
    // A scenario content is added only when its checksum is not stored yet, so its writers go
    // one at a time (SHARE ROW EXCLUSIVE conflicts with itself): two stations starting on a new
    // content at once store it once, the second finding it there when its retry comes.
    void beginWrite(const std::string& table) override {
        const char* mode = table == "dataScenarioContent" ? "SHARE ROW EXCLUSIVE" : "ROW EXCLUSIVE";
        execute("BEGIN");
        try {
            execute("LOCK TABLE [" + table + "] IN " + mode + " MODE NOWAIT");
        } catch (...) {
            try {
                execute("ROLLBACK");
            } catch (const EngineError&) {
            }
            throw;
        }
    }

    // The server's default isolation gives each statement a moment of its own.
    void beginSnapshot() override { execute("BEGIN ISOLATION LEVEL REPEATABLE READ"); }

    bool broken() const override { return PQstatus(conn_) != CONNECTION_OK; }

    void script(const std::string& text) {
        Result result(PQexec(conn_, text.c_str()));
        check(result);
    }

private:
    void check(const Result& result) {
        auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(conn_, result.get());
    }

    Result run(const std::string& sql, const std::vector<Value>& params) {
        std::string text = translateQuery(sql);
        std::vector<std::string> texts;
        texts.reserve(params.size());
        std::vector<const char*> values;
        // Bytes go in the binary format, as they are; everything else as text.
        std::vector<int> lengths, formats;
        for (const auto& value : params) {
            if (value.isNull()) {
                texts.emplace_back();
                values.push_back(nullptr);
            } else {
                texts.push_back(value.isBytes() ? value.text() : parameterText(value));
                values.push_back(texts.back().data());
            }
            lengths.push_back(static_cast<int>(texts.back().size()));
            formats.push_back(value.isBytes() ? 1 : 0);
        }
        Result result(PQexecParams(conn_, text.c_str(), static_cast<int>(values.size()), nullptr,
                                   values.data(), lengths.data(), formats.data(), 0));
        check(result);
        return result;
    }

    static bool isRead(const std::string& sql) {
        std::size_t start = sql.find_first_not_of(" \t\n");
        return start != std::string::npos && upper(sql.substr(start, 7)) == "SELECT ";
    }

    PGconn* conn_;
    int cursors_ = 0;
};

// A read of one table with at most a WHERE clause, whose rows the file hands out in the order
// they were added.
bool isPlainTableRead(const std::string& outside) {
    std::string text = upper(outside);
    if (text.rfind("SELECT ", 0) != 0) return false;
    for (const char* word : {" ORDER BY ", " GROUP BY ", " LIMIT ", " UNION ", " JOIN ", "COUNT(",
                             "MAX(", "MIN(", "SUM(", "AVG(", "DISTINCT", " FOR "})
        if (text.find(word) != std::string::npos) return false;
    auto from = text.find(" FROM \"");
    if (from == std::string::npos) return false;
    auto close = text.find('"', from + 7);
    if (close == std::string::npos) return false;
    std::string rest = text.substr(close + 1);
    return rest.empty() || rest.rfind(" WHERE ", 0) == 0;
}

}  // namespace

std::string translateQuery(const std::string& sql) {
    // The file's own ways of taking its write lock are plain transactions on the server, whose
    // locks are taken per table and row.
    std::string head = upper(sql);
    if (head == "BEGIN IMMEDIATE" || head == "BEGIN EXCLUSIVE" || head == "BEGIN DEFERRED")
        return "BEGIN";
    // An insert that leaves out a row whose unique key is stored already.
    static const std::string orIgnore = "INSERT OR IGNORE INTO ";
    if (head.rfind(orIgnore, 0) == 0)
        return translateQuery("INSERT INTO " + sql.substr(orIgnore.size())) +
               " ON CONFLICT DO NOTHING";
    std::string out;
    std::string outside;  // the text with literals left out, to recognise the kind of query
    out.reserve(sql.size() + 16);
    int parameter = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (c == '\'') {
            auto end = i + 1;
            for (; end < sql.size(); ++end) {
                if (sql[end] == '\'') {
                    if (end + 1 < sql.size() && sql[end + 1] == '\'') {
                        ++end;
                        continue;
                    }
                    break;
                }
            }
            out.append(sql, i, end - i + 1);
            i = end;
        } else if (c == '[') {
            auto end = sql.find(']', i + 1);
            if (end == std::string::npos) end = sql.size();
            std::string name = sql.substr(i + 1, end - i - 1);
            std::string quoted = "\"";
            for (char n : name) {
                quoted += n;
                if (n == '"') quoted += '"';
            }
            quoted += '"';
            out += quoted;
            outside += quoted;
            i = end;
        } else if (sql.compare(i, 9, "casefold(") == 0 && (i == 0 || !isWordChar(sql[i - 1]))) {
            // The server's own casefold() (from version 18) would come first on the search
            // path and miss the indexes built on this one.
            out += "orvex_casefold(";
            outside += "orvex_casefold(";
            i += 8;
        } else if (c == '?') {
            std::string mark = "$" + std::to_string(++parameter);
            out += mark;
            outside += mark;
        } else {
            out += c;
            outside += c;
        }
    }
    if (isPlainTableRead(outside)) out += " ORDER BY rowid";
    return out;
}

void executeScript(Connection& connection, const std::string& script) {
    auto* pg = dynamic_cast<PgConnection*>(&connection);
    if (!pg) throw std::logic_error("executeScript needs a server connection");
    pg->script(script);
}

PostgresBackend::PostgresBackend(PostgresSettings settings) : settings_(std::move(settings)) {}

PostgresBackend::~PostgresBackend() {
    OPENSSL_cleanse(settings_.password.data(), settings_.password.size());
}

std::string PostgresBackend::describe() const {
    std::string text = "database " + (settings_.dbname.empty() ? "(default)" : settings_.dbname);
    if (!settings_.user.empty()) text += " as " + settings_.user;
    if (!settings_.host.empty()) text += " on " + settings_.host;
    if (!settings_.port.empty()) text += " port " + settings_.port;
    if (!settings_.service.empty()) text += " (service " + settings_.service + ")";
    return text;
}

std::unique_ptr<Connection> PostgresBackend::open(bool readOnly) {
    std::string options = "-c DateStyle=ISO,YMD -c bytea_output=hex -c lock_timeout=" +
                          std::to_string(settings_.lockTimeoutMs) + "ms";
    // A read-only use gets read-only transactions: a slip in a reader cannot change a row.
    if (readOnly) options += " -c default_transaction_read_only=on";
    std::vector<const char*> keywords, values;
    auto add = [&](const char* keyword, const std::string& value) {
        if (value.empty()) return;
        keywords.push_back(keyword);
        values.push_back(value.c_str());
    };
    add("service", settings_.service);
    add("host", settings_.host);
    add("port", settings_.port);
    add("dbname", settings_.dbname);
    add("user", settings_.user);
    add("password", settings_.password);
    add("sslmode", settings_.sslmode);
    add("options", options);
    static const std::string application = "orvex", timeout = "10";
    add("application_name", application);
    add("connect_timeout", timeout);
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: a database name is only ever a name, never read as connection settings.
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    auto connection = std::make_unique<PgConnection>(conn);
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw EngineError(connectionFailure,
                          trimmedMessage(conn ? PQerrorMessage(conn) : "out of memory"),
                          ErrorClass::Other);
    // libpq would print the server's notices and warnings (an ANALYZE skipping a table the role
    // may not analyze, a DROP ... IF EXISTS finding nothing) on stderr, amid the program's own
    // messages and the lab tool's output; what matters to the program comes back as an error.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return connection;
}

}  // namespace orvex::db
