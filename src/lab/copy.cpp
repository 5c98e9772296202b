#include "lab/copy.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <unistd.h>

#include "database/app_folder.h"
#include "database/completeness.h"
#include "database/file_install.h"
#include "database/postgres_backend.h"
#include "database/postgres_schema.h"
#include "database/schema_upgrade.h"
#include "database/sha256.h"
#include "database/sqlcipher_backend.h"
#include "database/table_description.h"
#include "lab/study.h"

namespace orvex::lab {
namespace {

namespace fs = std::filesystem;

// The same value reads alike from either engine: a Boolean as its 1 or 0, a double in its
// shortest exact form.
std::string canonical(const db::Value& value) {
    if (value.isNull()) return std::string("N", 1);
    // True and the integer 1 both become "I1".
    if (value.isInteger() || value.isBoolean()) return "I" + std::to_string(value.integer());
    if (value.isDouble()) {
        // to_chars without a precision gives the shortest text that reads back as the same double,
        // which fits easily in 64 characters.
        char buffer[64];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value.number()).ptr;
        return "D" + std::string(buffer, end);
    }
    std::string text = value.text();
    // The length in front keeps a text that contains ";" or "=" from passing for the end of its
    // field: "a;b" becomes "T3:a;b".
    return (value.isBytes() ? "B" : "T") + std::to_string(text.size()) + ":" + text;
}

bool isScenarioTable(const std::string& table) {
    for (const auto& t : db::scenarioTables())
        if (t.table == table) return true;
    return false;
}

// The checksums of the demo's scenario tables, as a first start stores them.
const std::vector<TableCopy>& demoScenario() {
    // Built on first use and kept for the life of the process. If building throws, the next call
    // tries again.
    static const std::vector<TableCopy> tables = [] {
        static std::atomic<int> counter{0};
        const fs::path file =
            fs::temp_directory_path() /
            ("orvex-demo-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".db");
        std::error_code ignored;
        fs::remove(file, ignored);
        std::vector<TableCopy> out;
        try {
            db::SqlCipherBackend::create(file, "",
                                         db::schemaScript() + "\n" + db::demoContentScript());
            auto connection = db::SqlCipherBackend::openPlain(file, false);
            // The order of scenarioTables() is kept, since judgeTarget looks the results up by
            // index.
            for (const auto& table : db::scenarioTables())
                out.push_back(describeTable(*connection, std::string(table.table)));
        } catch (...) {
            fs::remove(file, ignored);
            throw;
        }
        fs::remove(file, ignored);
        return out;
    }();
    return tables;
}

// What the target holds, judged before anything is written: nothing (fine), the demo content
// of a first start (replaced when asked), or anything else (refused).
void judgeTarget(db::Connection& target, const CopyTarget& to) {
    if (db::isIncomplete(target)) throw LabError(db::incompleteMessage(to.name));
    std::string firstFull;
    std::size_t firstRows = 0;
    bool onlyDemo = true, empty = true;
    // Moves on only at scenario tables, so studyTables() must list them in the same order as
    // scenarioTables(); otherwise a table would be compared with another one's checksum.
    std::size_t scenarioIndex = 0;
    for (const auto& table : studyTables()) {
        const TableCopy held = describeTable(target, table);
        if (held.rows > 0) {
            empty = false;
            // Remembered only for the message of the refusal.
            if (firstFull.empty()) {
                firstFull = table;
                firstRows = held.rows;
            }
        }
        if (isScenarioTable(table)) {
            const TableCopy& demo = demoScenario().at(scenarioIndex++);
            if (held.checksum != demo.checksum) onlyDemo = false;
        } else if (held.rows > 0 && table != "dataScenarioContent") {
            // A first start records its scenario's files, and nothing else, before a trial.
            onlyDemo = false;
        }
    }
    // Comes before the look at onlyDemo, because empty scenario tables need not match the demo's
    // checksums.
    if (empty) return;
    if (onlyDemo) {
        if (to.replaceDemo) {
            // Runs inside the caller's open transaction, so a copy that fails later brings the
            // demo rows back. The recorded scenario files go too, since the study brings its own.
            for (const auto& table : studyTables())
                if (isScenarioTable(table) || table == "dataScenarioContent")
                    target.execute("DELETE FROM [" + table + "]");
            return;
        }
        throw LabError("The target " + to.name +
                       " holds the demo scenario a station's first start puts there, and no "
                       "participant or recorded row: give --replace-demo to replace it with "
                       "this study.");
    }
    throw LabError("The target's table " + firstFull + " already holds " +
                   std::to_string(firstRows) + " rows: copy goes into an empty database only.");
}

// Does not throw, so it can be called in a catch block without replacing the error being handled.
void rollback(db::Connection& connection) {
    try {
        connection.execute("ROLLBACK");
    } catch (...) {
    }
}

// The copy itself, on a target connection whose transaction is open and whose schema is there.
std::vector<TableCopy> fill(db::Connection& source, db::Connection& target, const CopyTarget& to) {
    judgeTarget(target, to);
    const auto tables = studyTables();
    // A table's rows go in one statement's loop of the engine's; the line names the table.
    auto show = [&](const char* doing, std::size_t i) {
        if (to.progress && to.progress->due())
            to.progress->show(std::string(doing) + " " + tables[i] + ": table " +
                              std::to_string(i + 1) + " of " + std::to_string(tables.size()));
    };
    for (std::size_t i = 0; i < tables.size(); ++i) {
        show("Copying", i);
        db::copyRows(source, target, tables[i]);
        if (to.afterTable) to.afterTable(tables[i]);
    }
    std::vector<TableCopy> copies;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string& table = tables[i];
        show("Comparing", i);
        auto here = describeTable(source, table);
        auto there = describeTable(target, table);
        if (here.rows != there.rows || here.checksum != there.checksum)
            throw LabError("Table " + table + " does not read back the same after the copy: " +
                           std::to_string(here.rows) + " rows " + here.checksum.substr(0, 16) +
                           " here, " + std::to_string(there.rows) + " rows " +
                           there.checksum.substr(0, 16) + " there. Nothing was copied.");
        copies.push_back(here);
    }
    return copies;
}

}  // namespace

std::vector<std::string> studyTables() {
    std::vector<std::string> tables;
    for (const db::TableDescription* table : db::allTables()) tables.emplace_back(table->table);
    return tables;
}

// Each row becomes one text, the texts are sorted, and the digest runs over them in that order.
// Equal rows each count, so a lost duplicate shows in both the count and the checksum. All rows of
// the table are held in memory meanwhile.
TableCopy describeTable(db::Connection& connection, const std::string& table) {
    TableCopy description{table, 0, {}};
    auto statement = connection.query("SELECT * FROM [" + table + "]", {});
    std::vector<std::string> rows;
    std::vector<db::Value> row;
    // Fields by name, so that the order of the fields in either engine does not count.
    std::vector<std::size_t> order(statement->columns().size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto& names = statement->columns();
    // Sorts indexes rather than names, because the values of a row must be picked in the same
    // order. Columns Trial, Subject give the order 1, 0.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    while (statement->step(row)) {
        std::string text;
        // A row with Subject "S1" and Trial 3 becomes "Subject=T2:S1;Trial=I3;".
        for (std::size_t i : order) text += names[i] + "=" + canonical(row[i]) + ";";
        rows.push_back(std::move(text));
    }
    // A query without ORDER BY promises no order, so the sort is what makes two reads comparable.
    std::sort(rows.begin(), rows.end());
    description.rows = rows.size();
    db::Sha256 digest;
    for (const auto& text : rows) digest.add(text);
    description.checksum = digest.hex();
    return description;
}

TableCopy describeTable(db::Backend& backend, const std::string& table) {
    TableCopy description;
    withConnection(backend, true, [&](db::Connection& connection) {
        description = describeTable(connection, table);
    });
    return description;
}

std::vector<TableCopy> copyStudy(db::Backend& from, const CopyTarget& to) {
    try {
        auto source = from.open(true);
        // Every table as it stood at one moment, however long the copy takes.
        source->beginSnapshot();
        auto target = to.backend->open(false);
        std::vector<TableCopy> copies;
        if (to.server) {
            target->execute("BEGIN");
            try {
                // The lock under which a station's first start fills an empty database: a
                // station started meanwhile waits, then finds the study.
                target->execute("SELECT pg_advisory_xact_lock(7310514)");
                // Stations at work on the target wait for the copy rather than give up at once.
                target->execute("SET LOCAL lock_timeout = '10s'");
                const int version = db::postgresSchemaVersion(*target);
                if (version == 0)
                    db::executeScript(*target, db::postgresSchemaScript());
                else if (version < db::currentSchemaVersion)
                    throw LabError(db::olderServerMessage(to.name, version));
                else if (version > db::currentSchemaVersion)
                    throw LabError("The target " + to.name +
                                   " was made by a newer version of Orvex.");
                for (const auto& table : studyTables())
                    target->execute("LOCK TABLE [" + table + "] IN EXCLUSIVE MODE");
                copies = fill(*source, *target, to);
                target->execute("COMMIT");
            } catch (...) {
                rollback(*target);
                throw;
            }
            // Tables filled at once have no statistics until autovacuum comes round: the
            // stations' first queries would be planned as if on empty tables. The copy is
            // committed by now, so a server that fails here has lost nothing of it.
            try {
                db::analyzeTables(*target, studyTables());
            } catch (const db::EngineError&) {
            }
        } else {
            target->execute("BEGIN IMMEDIATE");
            try {
                copies = fill(*source, *target, to);
                target->execute("COMMIT");
            } catch (...) {
                rollback(*target);
                throw;
            }
        }
        rollback(*source);
        return copies;
    } catch (const db::EngineError& e) {
        throw LabError("The copy into " + to.name + " failed, and nothing was copied: error " +
                       e.codeText() + ": " + e.what());
    }
}

std::vector<TableCopy> copyStudyToNewFile(db::Backend& from, const fs::path& file,
                                          const std::string& password, Progress* progress) {
    if (fs::exists(file)) throw LabError(file.string() + " exists already.");
    const fs::path partial = db::privateTemporaryName(file);
    auto discard = [&] {
        std::error_code ignored;
        fs::remove(partial, ignored);
        fs::remove(partial.string() + "-journal", ignored);
    };
    std::vector<TableCopy> copies;
    try {
        db::SqlCipherBackend::create(partial, password, db::schemaScript());
        db::SqlCipherBackend target(partial, password);
        copies = copyStudy(from, {&target, file.string(), false, false, {}, progress});
    } catch (...) {
        discard();
        throw;
    }
    if (!db::installFile(partial, file))
        throw LabError(file.string() + " was made by another program meanwhile.");
    return copies;
}

}  // namespace orvex::lab
