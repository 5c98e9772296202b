// One description of the database's tables, field by field: the export and its codebook, the
// copy between databases, the scenario files and their checksum all go by it, and a test holds
// it against the schema, so a table or field added to one of them without the other fails the
// build's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvex::db {

enum class FieldType { Text, Integer, Number, YesNo, Date, Bytes };

// The name the codebook gives a type, as a researcher reads it.
std::string_view typeName(FieldType type);

struct Range {
    std::int64_t min, max;
};

struct FieldDescription {
    std::string_view field;
    FieldType type;
    std::string_view meaning;
    std::string_view format;       // unit or format; empty when the type says it all
    std::optional<Range> range{};  // whole numbers a scenario file may hold
    // For a program that loads the files typed (the data package): the only values the field
    // takes, where it has a fixed list, and a regular expression every value of a text
    // matches, where its format has one. Empty when there is none.
    std::vector<std::string_view> levels{};
    std::string_view pattern{};
};

// Fields of one table whose values name a row of another (or the same) table by its fields.
struct ForeignKey {
    std::vector<std::string_view> fields;
    std::string_view table;
    std::vector<std::string_view> referenced;
};

struct TableDescription {
    std::string_view table;
    std::string_view meaning;
    std::vector<FieldDescription> fields;
    // The fields that tell its rows apart, none where no set of fields does; and the keys by
    // which its rows name rows of other tables.
    std::vector<std::string_view> primaryKey{};
    std::vector<ForeignKey> foreignKeys{};

    const FieldDescription* find(std::string_view field) const;
    FieldDescription* find(std::string_view field);
};

// The tables the program writes as the experiment runs, in the order the export writes them.
const std::vector<TableDescription>& recordedTables();

// The scenario tables, which the program only reads.
const std::vector<TableDescription>& scenarioTables();

// Every table of the database: the recorded ones, then the scenario's.
std::vector<const TableDescription*> allTables();

const TableDescription* findTable(std::string_view table);

}  // namespace orvex::db
