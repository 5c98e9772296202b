#include "lab/copy.h"

#include <algorithm>
#include <charconv>

#include "database/app_folder.h"
#include "database/postgres_schema.h"
#include "database/sha256.h"
#include "database/table_description.h"
#include "lab/study.h"

namespace orvex::lab {
namespace {

// The same value reads alike from either engine: a Boolean as its 1 or 0, a double in its
// shortest exact form.
std::string canonical(const db::Value& value) {
    if (value.isNull()) return std::string("N", 1);
    if (value.isInteger() || value.isBoolean()) return "I" + std::to_string(value.integer());
    if (value.isDouble()) {
        char buffer[64];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value.number()).ptr;
        return "D" + std::string(buffer, end);
    }
    std::string text = value.text();
    return (value.isBytes() ? "B" : "T") + std::to_string(text.size()) + ":" + text;
}

}  // namespace

std::vector<std::string> studyTables() {
    std::vector<std::string> tables;
    for (const db::TableDescription* table : db::allTables()) tables.emplace_back(table->table);
    return tables;
}

TableCopy describeTable(db::Backend& backend, const std::string& table) {
    TableCopy description{table, 0, {}};
    withConnection(backend, true, [&](db::Connection& connection) {
        auto statement = connection.query("SELECT * FROM [" + table + "]", {});
        std::vector<std::string> rows;
        std::vector<db::Value> row;
        // Fields by name, so that the order of the fields in either engine does not count.
        std::vector<std::size_t> order(statement->columns().size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        const auto& names = statement->columns();
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
        while (statement->step(row)) {
            std::string text;
            for (std::size_t i : order) text += names[i] + "=" + canonical(row[i]) + ";";
            rows.push_back(std::move(text));
        }
        std::sort(rows.begin(), rows.end());
        description.rows = rows.size();
        db::Sha256 digest;
        for (const auto& text : rows) digest.add(text);
        description.checksum = digest.hex();
    });
    return description;
}

std::vector<TableCopy> copyStudy(db::Backend& from, db::Backend& to) {
    const auto tables = studyTables();
    for (const auto& table : tables) {
        auto target = describeTable(to, table);
        if (target.rows > 0)
            throw LabError("The target's table " + table + " already holds " +
                           std::to_string(target.rows) +
                           " rows: copy goes into an empty database only.");
    }
    for (const auto& table : tables) {
        try {
            auto source = from.open(true);
            auto target = to.open(false);
            target->beginWrite(table);
            try {
                db::copyRows(*source, *target, table);
                target->execute("COMMIT");
            } catch (...) {
                try {
                    target->execute("ROLLBACK");
                } catch (const db::EngineError&) {
                }
                throw;
            }
        } catch (const db::EngineError& e) {
            throw LabError("Copying table " + table + " failed: error " + e.codeText() + ": " +
                           e.what());
        }
    }
    std::vector<TableCopy> copies;
    for (const auto& table : tables) {
        auto source = describeTable(from, table);
        auto target = describeTable(to, table);
        if (source.rows != target.rows || source.checksum != target.checksum)
            throw LabError("Table " + table + " does not read back the same after the copy: " +
                           std::to_string(source.rows) + " rows " + source.checksum.substr(0, 16) +
                           " here, " + std::to_string(target.rows) + " rows " +
                           target.checksum.substr(0, 16) + " there.");
        copies.push_back(source);
    }
    return copies;
}

}  // namespace orvex::lab
