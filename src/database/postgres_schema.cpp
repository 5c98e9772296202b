#include "database/postgres_schema.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "database/app_folder.h"
#include "database/case_fold.h"
#include "database/postgres_backend.h"
#include "database/schema_upgrade.h"
#include "database/sqlcipher_backend.h"

namespace orvex::db {
namespace {

// The folding of names a server of schema version 5 or earlier holds: ICU's full case mapping
// (upper, then lower) between NFD and NFC. It differs from the file's rule for some letters
// ("ı" is "i" here, "ẞ" is not "ss"), which the step to the fold version mends.
constexpr const char* upperThenLowerFunction =
    "CREATE FUNCTION orvex_casefold(name text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
    "PARALLEL SAFE RETURN normalize(lower(upper(normalize(name, NFD) COLLATE \"und-x-icu\")), "
    "NFC);\n";

// From this version on the server folds names by the file's rule (case_fold.h).
constexpr int fileFoldVersion = 6;

// A code point in the server's Unicode escapes, so that the function's text is plain ASCII
// whatever the client's encoding.
std::string escapedCodePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "\\+%06X", static_cast<unsigned>(c));
    return text;
}

std::string escapedText(const std::u32string& points) {
    std::string out = "U&'";
    for (char32_t c : points) out += escapedCodePoint(c);
    return out + "'";
}

// The function's comment names the Unicode version between these two, which is what
// serverCaseFoldUnicodeVersion reads back: one text for the writer and the reader.
constexpr const char* foldCommentStart = "Names as Orvex compares them: Unicode ";
constexpr const char* foldCommentEnd = " full case folding between NFD and NFC";

}  // namespace

std::string caseFoldFunctionScript() {
    // The rule of foldCase: once the text is decomposed, every code point folds by itself, so
    // the folding is a table. Code points that fold to one go in one translate(), those that
    // fold to several each in a replace(); both give only code points that fold to themselves,
    // so the order of the two does not matter.
    std::u32string from, to;
    std::string folded = "translate(normalize(name, NFD), ";
    std::vector<const CodePointFold*> longer;
    for (const auto& fold : codePointFolds()) {
        if (fold.folded.size() == 1) {
            from += fold.codePoint;
            to += fold.folded;
        } else {
            longer.push_back(&fold);
        }
    }
    folded += escapedText(from) + ", " + escapedText(to) + ")";
    for (const CodePointFold* fold : longer)
        folded = "replace(" + folded + ", " + escapedText(std::u32string(1, fold->codePoint)) +
                 ", " + escapedText(fold->folded) + ")";
    return "CREATE OR REPLACE FUNCTION orvex_casefold(name text) RETURNS text LANGUAGE sql "
           "IMMUTABLE STRICT PARALLEL SAFE RETURN normalize(" +
           folded +
           ", NFC);\n"
           "COMMENT ON FUNCTION orvex_casefold(text) IS '" +
           foldCommentStart + caseFoldUnicodeVersion() + foldCommentEnd + "';\n";
}

std::string serverCaseFoldUnicodeVersion(Connection& connection) {
    std::vector<Value> row;
    auto comment = connection.query(
        "SELECT obj_description(to_regprocedure('orvex_casefold(text)'), 'pg_proc')", {});
    if (!comment->step(row) || row[0].isNull()) return {};
    const std::string text = row[0].text();
    const std::string start = foldCommentStart, end = foldCommentEnd;
    if (text.rfind(start, 0) != 0 || text.size() < start.size() + end.size() ||
        text.compare(text.size() - end.size(), end.size(), end) != 0)
        return {};
    return text.substr(start.size(), text.size() - start.size() - end.size());
}

std::string otherFoldingMessage(const std::string& name, const std::string& serverVersion) {
    return "The " + name + " folds names by Unicode " + serverVersion +
           ", this program by Unicode " + caseFoldUnicodeVersion() +
           ": run orvex-lab server upgrade with the role that owns the database, so that the "
           "server compares names as this program does.";
}

namespace {

// One participant's trial numbers, and the event numbers of one trial, stay unique when the
// same participant is logged in at two stations: the second station's row is refused (and
// the moderator sees the general dialog) instead of two rows with one number.
constexpr const char* uniqueTrial = "dataTrialUniqueTrial";
constexpr const char* uniqueEvent = "dataEventsUniqueEvent";
const std::string uniqueNumbers = std::string("CREATE UNIQUE INDEX [") + uniqueTrial +
                                  "] ON [dataTrial] (casefold([Subject]), [Trial]);\n"
                                  "CREATE UNIQUE INDEX [" +
                                  uniqueEvent +
                                  "] ON [dataEvents] (casefold([Subject]), [Trial], [EventID]);\n";

constexpr const char* versionTable = "orvexSchema";

// The server's schema starts at version 1, the first the file's upgrade steps reach; from there
// on it takes the file's steps in its own types.
constexpr int firstServerVersion = 1;

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string serverType(const std::string& word) {
    if (word == "TEXT") return "text";
    if (word == "INTEGER") return "integer";
    if (word == "REAL") return "double precision";
    if (word == "BOOLEAN") return "boolean";
    if (word == "DATE") return "date";
    if (word == "BLOB") return "bytea";
    return word;
}

std::string databaseName(PostgresBackend& backend) { return "the " + backend.describe(); }

// The file's SQL in the server's types: comments and PRAGMA lines left out, every table given
// its row number.
std::string serverSql(const std::string& fileSql) {
    std::string out;
    std::size_t start = 0;
    while (start < fileSql.size()) {
        auto end = fileSql.find('\n', start);
        if (end == std::string::npos) end = fileSql.size();
        std::string line = fileSql.substr(start, end - start);
        start = end + 1;
        if (line.rfind("--", 0) == 0 || line.rfind("PRAGMA", 0) == 0) continue;
        std::string converted;
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '[') {
                auto close = line.find(']', i);
                converted.append(line, i, close - i + 1);
                i = close + 1;
            } else if (isWordChar(line[i]) && (i == 0 || !isWordChar(line[i - 1]))) {
                auto j = i;
                while (j < line.size() && isWordChar(line[j])) ++j;
                converted += serverType(line.substr(i, j - i));
                i = j;
            } else {
                converted += line[i++];
            }
        }
        out += converted + "\n";
    }
    for (std::size_t at = 0; (at = out.find("boolean DEFAULT 0", at)) != std::string::npos;)
        out.replace(at, 17, "boolean DEFAULT false");
    // Every table gets a row number, as the file's tables have their rowid. It comes last, so
    // that an INSERT of values without names fills the fields in the file's order.
    static const std::string create = "CREATE TABLE [";
    for (std::size_t at = 0; (at = out.find(create, at)) != std::string::npos;) {
        auto end = out.find(");", at);
        out.insert(end, ",\n    rowid bigint GENERATED BY DEFAULT AS IDENTITY UNIQUE\n");
        at = end;
    }
    return out;
}

}  // namespace

std::string postgresSchemaScript(const std::string& fileScript, int version) {
    const std::string function =
        version >= fileFoldVersion ? caseFoldFunctionScript() : upperThenLowerFunction;
    return translateQuery(
        function + serverSql(fileScript) + uniqueNumbers + "CREATE TABLE [" + versionTable +
        "] ([version] integer NOT NULL, rowid bigint GENERATED BY DEFAULT AS IDENTITY UNIQUE);\n" +
        "INSERT INTO [" + versionTable + "] VALUES (" + std::to_string(version) + ");\n");
}

std::string postgresSchemaScript() {
    return postgresSchemaScript(schemaScript(), currentSchemaVersion);
}

bool takenAtAnotherStation(const EngineError& error) {
    return error.code == "23505" &&
           (error.constraint == uniqueTrial || error.constraint == uniqueEvent);
}

int postgresSchemaVersion(Connection& connection) {
    std::vector<Value> row;
    auto present = connection.query("SELECT to_regclass(?) IS NOT NULL",
                                    {Value("\"" + std::string(versionTable) + "\"")});
    if (!present->step(row) || !row[0].boolean()) return 0;
    auto version =
        connection.query(std::string("SELECT max([version]) FROM [") + versionTable + "]", {});
    return version->step(row) ? static_cast<int>(row[0].integer()) : 0;
}

std::vector<std::string> analyzeTables(Connection& connection,
                                       const std::vector<std::string>& tables) {
    std::vector<Value> row;
    auto version = connection.query("SELECT current_setting('server_version_num')::integer", {});
    const bool maintain = version->step(row) && row[0].integer() >= 170000;
    // ANALYZE of a table the role may not analyze only warns and skips it; asking first keeps
    // the list of what was analyzed true.
    const std::string allowed =
        "SELECT pg_has_role(current_user, c.relowner, 'USAGE') OR (SELECT rolsuper FROM "
        "pg_roles WHERE rolname = current_user)" +
        std::string(maintain ? " OR has_table_privilege(c.oid, 'MAINTAIN')" : "") +
        " FROM pg_class c WHERE c.oid = to_regclass(?)";
    std::vector<std::string> analyzed;
    for (const auto& table : tables) {
        auto may = connection.query(allowed, {Value("\"" + table + "\"")});
        if (!may->step(row) || row[0].isNull() || !row[0].boolean()) continue;
        connection.execute("ANALYZE [" + table + "]");
        analyzed.push_back(table);
    }
    return analyzed;
}

std::size_t copyRows(Connection& from, Connection& to, const std::string& table) {
    auto statement = from.query("SELECT * FROM [" + table + "]", {});
    const auto& columns = statement->columns();
    std::string names, marks;
    for (const auto& column : columns) {
        names += (names.empty() ? "[" : ", [") + column + "]";
        marks += marks.empty() ? "?" : ", ?";
    }
    std::string insert = "INSERT INTO [" + table + "] (" + names + ") VALUES (" + marks + ")";
    std::vector<Value> row;
    std::size_t count = 0;
    while (statement->step(row)) {
        to.execute(insert, row);
        ++count;
    }
    return count;
}

namespace {

// The content script is written for the file's engine: it is run into a plain file of the
// schema, whose rows are then copied over as parameters.
void loadContent(Connection& to, const std::string& content) {
    static std::atomic<int> counter{0};
    auto file =
        std::filesystem::temp_directory_path() /
        ("orvex-content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".db");
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    try {
        SqlCipherBackend::create(file, "", schemaScript() + "\n" + content);
        auto from = SqlCipherBackend::openPlain(file, false);
        std::vector<std::string> tables;
        auto list =
            from->query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", {});
        std::vector<Value> row;
        while (list->step(row)) tables.push_back(row[0].text());
        for (const auto& table : tables) copyRows(*from, to, table);
    } catch (...) {
        std::filesystem::remove(file, ignored);
        throw;
    }
    std::filesystem::remove(file, ignored);
}

}  // namespace

namespace {

void refuseNewer(PostgresBackend& backend, int version) {
    if (version > currentSchemaVersion)
        throw NewerDatabaseFile(
            databaseName(backend) + " was made by a newer version of Orvex (schema version " +
            std::to_string(version) + "; this program knows up to " +
            std::to_string(currentSchemaVersion) + "). Use that version of the program.");
}

// Runs `change` in one transaction under the lock that lets one program at a time make or
// upgrade the schema; `change` gets the version found once the lock is held.
int changeSchema(PostgresBackend& backend, Connection& connection,
                 const std::function<void(int)>& change) {
    int version = 0;
    try {
        connection.execute("BEGIN");
        try {
            // Programs started at once on an empty database: one creates, the others wait and
            // then find it made.
            connection.execute("SELECT pg_advisory_xact_lock(7310514)");
            version = postgresSchemaVersion(connection);
            refuseNewer(backend, version);
            change(version);
            connection.execute("COMMIT");
        } catch (...) {
            try {
                connection.execute("ROLLBACK");
            } catch (...) {
            }
            throw;
        }
    } catch (const EngineError& e) {
        throw std::runtime_error("Cannot prepare " + databaseName(backend) + ": " + e.what());
    }
    return version;
}

struct FoldedIndex {
    std::string name;
    std::string definition;  // the server's CREATE INDEX of it
};

// The indexes over the server's folding of names, whatever version made them.
std::vector<FoldedIndex> foldedIndexes(Connection& connection) {
    auto rows = connection.query(
        "SELECT c.relname, pg_get_indexdef(c.oid) FROM pg_depend d JOIN pg_class c "
        "ON c.oid = d.objid WHERE d.classid = 'pg_class'::regclass "
        "AND d.refclassid = 'pg_proc'::regclass "
        "AND d.refobjid = 'orvex_casefold(text)'::regprocedure AND c.relkind = 'i' "
        "ORDER BY c.oid",
        {});
    std::vector<FoldedIndex> out;
    std::vector<Value> row;
    while (rows->step(row)) out.push_back({row[0].text(), row[1].text()});
    return out;
}

// Rows that are one per folded name and number on a server (its unique indexes other than the
// registration tables', which duplicateNames lists): spellings the new folding joins, each with
// the trial (and event) they share.
std::vector<DuplicateName> foldedClashes(Connection& connection) {
    struct Source {
        const char* table;
        std::vector<const char*> keys;
    };
    const Source sources[] = {
        {"SubjectPilots", {}},
        {"dataTrial", {"Trial"}},
        {"dataEvents", {"Trial", "EventID"}},
    };
    std::vector<DuplicateName> out;
    for (const Source& source : sources) {
        std::string keys, outerKeys;
        for (const char* key : source.keys) {
            keys += std::string(", [") + key + "]";
            outerKeys += std::string(", r.[") + key + "]";
        }
        const std::string table = source.table;
        // A server of an earlier version may not have the table yet (SubjectPilots before 5).
        std::vector<Value> present;
        if (!connection.query("SELECT to_regclass(?) IS NOT NULL", {Value("\"" + table + "\"")})
                 ->step(present) ||
            !present[0].boolean())
            continue;
        auto rows =
            connection.query("SELECT casefold(r.[Subject])" + outerKeys + ", r.[Subject] FROM [" +
                                 table + "] r WHERE (casefold(r.[Subject])" + outerKeys +
                                 ") IN (SELECT casefold([Subject])" + keys + " FROM [" + table +
                                 "] WHERE [Subject] IS NOT NULL GROUP BY casefold([Subject])" +
                                 keys + " HAVING count(*) > 1) ORDER BY r.rowid",
                             {});
        std::vector<Value> row;
        std::vector<std::string> groups;  // the folded name and numbers of each entry of `out`
        const std::size_t first = out.size();
        while (rows->step(row)) {
            std::string group, within;
            for (std::size_t i = 0; i <= source.keys.size(); ++i) {
                const std::string value = row[i].isNull() ? std::string("(none)") : row[i].text();
                group += value + '\x1f';
                if (i == 1) within = "trial " + value;
                if (i == 2) within += ", event " + value;
            }
            auto at = std::find(groups.begin(), groups.end(), group);
            if (at == groups.end()) {
                groups.push_back(group);
                out.push_back({table, "", {}, 0, within});
                at = groups.end() - 1;
            }
            DuplicateName& d = out[first + static_cast<std::size_t>(at - groups.begin())];
            ++d.rows;
            const std::string name = row[source.keys.size() + 1].text();
            if (std::find(d.names.begin(), d.names.end(), name) == d.names.end())
                d.names.push_back(name);
        }
    }
    return out;
}

// The server's folding becomes the file's. Its indexes hold names folded the other way: they go
// before the function changes, so that nothing reads them stale, and are built again once the
// names are known to stay unique under the new rule (else DuplicateNamesFound, and the caller's
// transaction leaves everything as it was).
void foldAsTheFile(Connection& connection, const std::string& where, int version) {
    // Spellings the server's own folding already joins are one participant registered twice
    // (delete takes them for one): they are resolved as such, with --keep-first, before the rule
    // changes; only then are the spellings the new rule alone joins listed as participants apart.
    refuseDuplicateNames(connection, version, where);
    const auto indexes = foldedIndexes(connection);
    for (const auto& index : indexes) connection.execute("DROP INDEX [" + index.name + "]");
    executeScript(connection, caseFoldFunctionScript());
    // Every unique index over the folding is checked before any is built, so that the list is
    // whole and the server never answers with its own "could not create unique index".
    auto duplicates = duplicateNames(connection);
    auto clashes = foldedClashes(connection);
    duplicates.insert(duplicates.end(), clashes.begin(), clashes.end());
    if (!duplicates.empty()) throw DuplicateNamesFound(where, std::move(duplicates), true);
    for (const auto& index : indexes) executeScript(connection, index.definition);
}

void createSchema(Connection& connection, const std::string& content) {
    executeScript(connection, postgresSchemaScript());
    loadContent(connection, content);
}

}  // namespace

std::string olderServerMessage(const std::string& name, int version) {
    return "The " + name + " holds schema version " + std::to_string(version) +
           " of an earlier Orvex; this program needs version " +
           std::to_string(currentSchemaVersion) +
           ". The stations cannot change its tables: run orvex-lab server upgrade with the "
           "role that owns the database, then start the stations again.";
}

void preparePostgresDatabase(PostgresBackend& backend, const std::string& content) {
    std::unique_ptr<Connection> connection;
    int version = 0;
    try {
        connection = backend.open(false);
        version = postgresSchemaVersion(*connection);
    } catch (const EngineError&) {
        // As with the file: a server out of reach, a refused login, is left for the first use
        // to report, with its Retry.
        return;
    }
    if (version == currentSchemaVersion) return;
    refuseNewer(backend, version);
    if (version > 0) throw OlderServerSchema(olderServerMessage(backend.describe(), version));
    changeSchema(backend, *connection, [&](int found) {
        if (found == 0)
            createSchema(*connection, content);
        else if (found < currentSchemaVersion)
            throw OlderServerSchema(olderServerMessage(backend.describe(), found));
    });
}

ServerUpgrade upgradePostgresDatabase(PostgresBackend& backend, const std::string& content) {
    std::unique_ptr<Connection> connection;
    try {
        connection = backend.open(false);
    } catch (const EngineError& e) {
        throw std::runtime_error("Cannot reach " + databaseName(backend) + ": " + e.what());
    }
    ServerUpgrade done;
    done.from = changeSchema(backend, *connection, [&](int version) {
        if (version == 0) {
            createSchema(*connection, content);
            return;
        }
        // Names that fold alike under the rule of this version are one participant, which the
        // unique indexes hold to.
        if (version < fileFoldVersion) {
            foldAsTheFile(*connection, databaseName(backend), version);
        } else {
            refuseDuplicateNames(*connection, version, databaseName(backend));
            // A folding made by a program of another ICU is made again from this one's, at the
            // same schema version and by the same rule: nothing changes until every name the
            // new folding joins is resolved.
            const std::string made = serverCaseFoldUnicodeVersion(*connection);
            if (made != caseFoldUnicodeVersion()) {
                foldAsTheFile(*connection, databaseName(backend), version);
                done.refolded = true;
                done.refoldedFrom = made;
            }
        }
        for (int step = std::max(version, firstServerVersion); step < currentSchemaVersion; ++step)
            for (const std::string& statement : upgradeSteps().at(static_cast<std::size_t>(step)))
                connection->execute(serverSql(statement));
        if (version < currentSchemaVersion)
            connection->execute(std::string("UPDATE [") + versionTable + "] SET [version] = ?",
                                {Value(currentSchemaVersion)});
    });
    done.to = currentSchemaVersion;
    return done;
}

}  // namespace orvex::db
