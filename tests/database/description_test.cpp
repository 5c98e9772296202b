// The one description of the tables against the schema the program creates, on either backend:
// every table of the schema is described, every field of it in the schema's order, and nothing
// more, so a table or column added to the schema alone fails here.
#include <gtest/gtest.h>

#include <algorithm>

#include "database/table_description.h"
#include "support/test_database.h"

namespace orvex {
namespace {

TEST(TableDescription, DescribesEveryTableOfTheSchemaFieldByField) {
    testing::TestDatabase t;
    auto connection = t.connect(true);
    std::vector<std::string> described;
    for (const db::TableDescription* table : db::allTables()) {
        described.emplace_back(table->table);
        std::vector<std::string> fields;
        for (const auto& f : table->fields) {
            fields.emplace_back(f.field);
            EXPECT_FALSE(f.meaning.empty()) << table->table << "." << f.field;
        }
        auto statement =
            connection->query("SELECT * FROM [" + std::string(table->table) + "] WHERE 1 = 0", {});
        EXPECT_EQ(fields, statement->columns()) << table->table;
    }
    std::vector<std::string> schemaTables;
    const char* tables = t.server
                             ? "SELECT table_name AS [name] FROM information_schema.tables WHERE "
                               "table_schema = 'public' AND table_type = 'BASE TABLE' AND "
                               "table_name <> 'orvexSchema'"
                             : "SELECT name FROM sqlite_master WHERE type = 'table'";
    for (auto& row : t.rows(tables)) schemaTables.push_back(row["name"].text());
    std::sort(schemaTables.begin(), schemaTables.end());
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, schemaTables);
}

}  // namespace
}  // namespace orvex
