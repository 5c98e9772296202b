// The one description of the tables against the schema the program creates: every field of
// every recorded and scenario table is described, in the schema's order, and nothing more.
#include <gtest/gtest.h>

#include "lab/table_description.h"
#include "support/test_database.h"

namespace orvex {
namespace {

TEST(TableDescription, DescribesEveryTableOfTheSchemaFieldByField) {
    testing::TestDatabase t;
    std::vector<std::string> described;
    for (const auto* list : {&lab::recordedTables(), &lab::scenarioTables()})
        for (const auto& table : *list) {
            described.emplace_back(table.table);
            std::vector<std::string> fields, schemaFields;
            for (const auto& f : table.fields) {
                fields.emplace_back(f.field);
                EXPECT_FALSE(f.meaning.empty()) << table.table << "." << f.field;
            }
            for (auto& row : t.rows("PRAGMA table_info([" + std::string(table.table) + "])"))
                schemaFields.push_back(row["name"].text());
            EXPECT_EQ(fields, schemaFields) << table.table;
        }
    std::vector<std::string> schemaTables;
    for (auto& row : t.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
        schemaTables.push_back(row["name"].text());
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, schemaTables);
}

}  // namespace
}  // namespace orvex
