#include "database/sqlcipher_backend.h"

#include "database/case_fold.h"
#include "database/file_install.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <thread>

namespace orvex::db {
namespace {

ErrorClass classify(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ErrorClass::Lock;
    default: return ErrorClass::Other;
    }
}

[[noreturn]] void fail(sqlite3* db, int code) {
    std::string description = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw EngineError(code, description, classify(code));
}

class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {
        int n = sqlite3_column_count(stmt_);
        for (int i = 0; i < n; ++i) columns_.emplace_back(sqlite3_column_name(stmt_, i));
    }
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    const std::vector<std::string>& columns() const override { return columns_; }

    bool step(std::vector<Value>& row) override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) fail(db_, rc);
        row.resize(columns_.size());
        for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
            switch (sqlite3_column_type(stmt_, i)) {
            case SQLITE_INTEGER:
                row[i] = Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i)));
                break;
            case SQLITE_FLOAT: row[i] = Value(sqlite3_column_double(stmt_, i)); break;
            case SQLITE_NULL: row[i] = Value(); break;
            case SQLITE_BLOB: {
                auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
                row[i] = Value(Bytes{std::string(
                    bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)))});
                break;
            }
            default: {
                auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
                row[i] = Value(std::string(text ? text : "", sqlite3_column_bytes(stmt_, i)));
            }
            }
        }
        return true;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    std::vector<std::string> columns_;
};

void bind(sqlite3* db, sqlite3_stmt* stmt, const std::vector<Value>& params) {
    for (int i = 0; i < static_cast<int>(params.size()); ++i) {
        const Value& v = params[i];
        int rc = SQLITE_OK;
        if (v.isNull())
            rc = sqlite3_bind_null(stmt, i + 1);
        else if (v.isInteger() || v.isBoolean())
            rc = sqlite3_bind_int64(stmt, i + 1, v.integer());
        else if (v.isDouble())
            rc = sqlite3_bind_double(stmt, i + 1, v.number());
        else if (v.isBytes()) {
            const std::string& bytes = std::get<Bytes>(v.storage()).data;
            rc = sqlite3_bind_blob64(stmt, i + 1, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        } else {
            std::string text = v.text();
            rc = sqlite3_bind_text(stmt, i + 1, text.c_str(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) fail(db, rc);
    }
}

class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    ~SqliteConnection() override { sqlite3_close_v2(db_); }

    std::unique_ptr<Statement> query(const std::string& sql,
                                     const std::vector<Value>& params) override {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        if (rc != SQLITE_OK) fail(db_, rc);
        auto statement = std::make_unique<SqliteStatement>(db_, stmt);
        bind(db_, stmt, params);
        return statement;
    }

    void execute(const std::string& sql, const std::vector<Value>& params = {}) override {
        auto statement = query(sql, params);
        std::vector<Value> row;
        while (statement->step(row)) {
        }
    }

    std::int64_t lastInsertId() override { return sqlite3_last_insert_rowid(db_); }

    sqlite3* handle() { return db_; }

private:
    sqlite3* db_;
};

std::string hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// A text literal for a PRAGMA key: single quotes doubled.
std::string literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::unique_ptr<SqliteConnection> openHandle(const std::filesystem::path& file, int flags) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    auto connection = std::make_unique<SqliteConnection>(db);
    if (rc != SQLITE_OK) {
        std::error_code ignored;
        // The engine's own text does not say which file; a moved file or a wrong application
        // folder must be recognisable from the dialog.
        if ((rc & 0xff) == SQLITE_CANTOPEN && !std::filesystem::exists(file, ignored))
            throw EngineError(
                rc, std::string(sqlite3_errstr(rc)) + ": there is no file " + file.string(),
                ErrorClass::Other);
        fail(db, rc);
    }
    registerCaseFold(db);
    return connection;
}

// A journal left by a writer that died mid-write: only a read-write connection can roll it
// back, and until then the file cannot be read.
bool journalLeftBehind(const std::filesystem::path& file) {
    std::filesystem::path journal = file;
    journal += "-journal";
    std::error_code error;
    auto size = std::filesystem::file_size(journal, error);
    return !error && size > 0;
}

// Reading the schema forces the engine to read and decrypt the first page: this is where a
// wrong password, a damaged file or a lock held by another connection shows.
void verify(SqliteConnection& connection) {
    connection.execute("SELECT count(*) FROM sqlite_master");
}

// The engine's key derivation, matching the defaults of the linked SQLCipher version.
struct KdfSettings {
    const EVP_MD* digest;
    int iterations;
};

KdfSettings kdfSettings() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    std::string version;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (!version.empty() && version[0] >= '4') return {EVP_sha512(), 256000};
    return {EVP_sha1(), 64000};
}

}  // namespace

SqlCipherBackend::SqlCipherBackend(std::filesystem::path file, std::string password,
                                   Durability durability)
    : file_(std::move(file)), password_(std::move(password)), durability_(durability) {}

SqlCipherBackend::~SqlCipherBackend() {
    OPENSSL_cleanse(password_.data(), password_.size());
    OPENSSL_cleanse(keyPragma_.data(), keyPragma_.size());
}

void SqlCipherBackend::deriveKey() {
    std::array<unsigned char, 16> salt{};
    std::ifstream in(file_, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(salt.data()), salt.size()))
        return;  // no readable file yet: open() reports the engine's own error
    KdfSettings kdf = kdfSettings();
    std::array<unsigned char, 32> key{};
    if (PKCS5_PBKDF2_HMAC(password_.data(), static_cast<int>(password_.size()), salt.data(),
                          salt.size(), kdf.iterations, kdf.digest, key.size(), key.data()) != 1)
        return;
    keyPragma_ =
        "PRAGMA key = \"x'" + hex(key.data(), key.size()) + hex(salt.data(), salt.size()) + "'\"";
    OPENSSL_cleanse(key.data(), key.size());
}

std::unique_ptr<Connection> SqlCipherBackend::open(bool readOnly) {
    if (readOnly && journalLeftBehind(file_)) recover();
    try {
        return connect(readOnly);
    } catch (const EngineError& e) {
        // The journal may have appeared after the look above (a writer died just then).
        if (!readOnly || (e.number & 0xff) != SQLITE_READONLY || !journalLeftBehind(file_)) throw;
    }
    recover();
    return connect(readOnly);
}

// Reading the schema on a read-write connection rolls an interrupted write back. The
// connection is closed again, so that a use that asked for a read-only open still gets one.
void SqlCipherBackend::recover() { connect(false); }

std::string SqlCipherBackend::wrongPasswordText(const std::filesystem::path& file,
                                                const std::filesystem::path& passwordSource) {
    const std::string source = passwordSource.empty()
                                   ? std::string("the configured password")
                                   : "the password of " + passwordSource.string();
    const std::string conf =
        passwordSource.empty() ? std::string("orvex.conf") : passwordSource.string();
    return "file is encrypted or is not a database: " + file.string() + " does not open with " +
           source + ". Either that password is not this file's (the file comes from another " +
           "folder or another orvex.conf was put here), or the file is damaged. Put the file's " +
           "own password in section [database] of " + conf + " (password = ...), or bring back " +
           "the orvex.conf that belongs to the file; restore a damaged file from a backup.";
}

std::unique_ptr<Connection> SqlCipherBackend::connect(bool readOnly) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (keyPragma_.empty()) deriveKey();
    // The first read with the password: where a wrong one shows.
    auto verifyPassword = [this](SqliteConnection& connection) {
        try {
            verify(connection);
        } catch (const EngineError& e) {
            if ((e.number & 0xff) != SQLITE_NOTADB) throw;
            throw EngineError(e.number, wrongPasswordText(file_, passwordSource_), e.errorClass);
        }
    };
    auto connection = openHandle(file_, flags);
    if (!keyPragma_.empty()) {
        connection->execute(keyPragma_);
        try {
            verify(*connection);
        } catch (const EngineError& e) {
            if (e.errorClass == ErrorClass::Lock || (e.number & 0xff) == SQLITE_READONLY) throw;
            // The derived key did not fit (another KDF setting, a replaced file): fall back to
            // the password, and derive afresh next time.
            keyPragma_.clear();
            connection = openHandle(file_, flags);
            connection->execute("PRAGMA key = " + literal(password_));
            verifyPassword(*connection);
            if (!readOnly) setSynchronous(*connection);
            return connection;
        }
    } else {
        connection->execute("PRAGMA key = " + literal(password_));
        verifyPassword(*connection);
    }
    if (!readOnly) setSynchronous(*connection);
    return connection;
}

namespace {

bool isDamage(const EngineError& error) { return (error.number & 0xff) == SQLITE_CORRUPT; }

// The tables a damage lies in: the engine's findings name pages, not tables, so every table and
// every index is read through once more (only when the check has found a fault) and the tables
// of those that cannot be read whole are named. Nothing when the file's own list of tables
// cannot be read.
std::vector<std::string> damagedTables(Connection& connection) {
    struct Tree {
        std::string type, name, table, sql;
    };
    std::vector<Tree> trees;
    std::vector<std::string> damaged;
    try {
        auto statement = connection.query(
            "SELECT [type], [name], [tbl_name], [sql] FROM [sqlite_master] "
            "WHERE [type] IN ('table', 'index') AND [sql] IS NOT NULL ORDER BY [tbl_name], [name]",
            {});
        std::vector<Value> row;
        while (statement->step(row))
            trees.push_back({row[0].text(), row[1].text(), row[2].text(), row[3].text()});
    } catch (const EngineError&) {
        return damaged;
    }
    auto bracket = [](const std::string& name) {
        std::string quoted = "[";
        for (char c : name) quoted += c == ']' ? std::string("]]") : std::string(1, c);
        return quoted + "]";
    };
    for (const Tree& tree : trees) {
        if (std::find(damaged.begin(), damaged.end(), tree.table) != damaged.end()) continue;
        std::string scan = "SELECT rowid FROM " + bracket(tree.table) + " NOT INDEXED";
        if (tree.type == "index") {
            // The index read in its own order: its terms as its definition gives them.
            const auto open = tree.sql.find('(', tree.sql.find(" ON "));
            const auto close = tree.sql.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close <= open) continue;
            const std::string terms = tree.sql.substr(open + 1, close - open - 1);
            scan = "SELECT " + terms + " FROM " + bracket(tree.table) + " INDEXED BY " +
                   bracket(tree.name) + " ORDER BY " + terms;
        }
        try {
            connection.execute(scan);
        } catch (const EngineError& e) {
            if (isDamage(e)) damaged.push_back(tree.table);
        }
    }
    return damaged;
}

}  // namespace

std::function<std::optional<EngineError>()> SqlCipherBackend::integrityJob() const {
    // A twin of this backend with the key already derived: the job changes nothing of this one.
    auto twin = std::make_shared<SqlCipherBackend>(file_, password_, durability_);
    twin->keyPragma_ = keyPragma_;
    twin->passwordSource_ = passwordSource_;
    return [twin] { return twin->quickCheck(); };
}

std::optional<EngineError> SqlCipherBackend::quickCheck() {
    std::vector<std::string> findings;
    std::unique_ptr<Connection> connection;
    try {
        // A writer of another program may hold the file for a moment; the check waits for it
        // as the program's own uses would, about ten seconds.
        for (int attempt = 1;; ++attempt) {
            try {
                connection = open(true);
                break;
            } catch (const EngineError& e) {
                if (e.errorClass != ErrorClass::Lock || attempt == 500) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        connection->execute("PRAGMA busy_timeout = 10000");
        auto statement = connection->query("PRAGMA quick_check", {});
        std::vector<Value> row;
        while (statement->step(row)) {
            std::string text = row[0].text();
            if (text == "ok") continue;
            // One finding a line, headed by the name of the database they lie in.
            const std::string heading = "*** in database main ***\n";
            if (text.rfind(heading, 0) == 0) text.erase(0, heading.size());
            std::size_t start = 0;
            for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
                 start = end + 1)
                findings.push_back(text.substr(start, end - start));
            findings.push_back(text.substr(start));
        }
    } catch (const EngineError& e) {
        return EngineError(e.number, std::string(e.what()) + " (checking " + file_.string() + ")",
                           ErrorClass::Other);
    }
    if (findings.empty()) return std::nullopt;
    // On a connection of its own: one that met a damaged page may fail every read after it.
    std::vector<std::string> tables;
    try {
        tables = damagedTables(*open(true));
    } catch (const EngineError&) {
    }
    std::string where;
    for (const auto& table : tables) where += (where.empty() ? " in table " : ", ") + table;
    return EngineError(
        SQLITE_CORRUPT,
        std::string(sqlite3_errstr(SQLITE_CORRUPT)) + ": " + file_.string() + " fails its check" +
            where + " (" + findings.front() +
            (findings.size() > 1 ? "; " + std::to_string(findings.size() - 1) + " more faults"
                                 : std::string()) +
            ")",
        ErrorClass::Other);
}

void SqlCipherBackend::setSynchronous(Connection& connection) const {
    connection.execute(durability_ == Durability::durable ? "PRAGMA synchronous = FULL"
                                                          : "PRAGMA synchronous = OFF");
}

bool SqlCipherBackend::create(const std::filesystem::path& file, const std::string& password,
                              const std::string& script) {
    std::filesystem::create_directories(file.parent_path());
    // The engine would only say that it cannot open the temporary file it was to make.
    const std::string refused = cannotMakeFileText(file);
    if (!refused.empty()) throw EngineError(SQLITE_CANTOPEN, refused, ErrorClass::Other);
    std::filesystem::path partial = privateTemporaryName(file);
    auto discard = [&] {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        std::filesystem::remove(partial.string() + "-journal", ignored);
    };
    try {
        auto connection = openHandle(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!password.empty()) connection->execute("PRAGMA key = " + literal(password));
        connection->execute("PRAGMA synchronous = FULL");
        char* error = nullptr;
        std::string full = "BEGIN;\n" + script + "\nCOMMIT;";
        int rc = sqlite3_exec(connection->handle(), full.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            std::string description = error ? error : sqlite3_errstr(rc);
            sqlite3_free(error);
            throw EngineError(rc, description, classify(rc));
        }
    } catch (...) {
        discard();
        throw;
    }
    return installFile(partial, file);
}

std::unique_ptr<Connection> SqlCipherBackend::openPlain(const std::filesystem::path& file,
                                                        bool create) {
    int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    auto connection = openHandle(file, flags);
    verify(*connection);
    connection->execute("PRAGMA synchronous = FULL");
    return connection;
}

}  // namespace orvex::db
