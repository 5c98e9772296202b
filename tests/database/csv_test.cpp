// The CSV form: what is written reads back field for field, Null and empty text apart, and a
// malformed file is named by line and column.
#include <gtest/gtest.h>

#include <sstream>

#include "database/csv.h"

namespace orvex {
namespace {

TEST(Csv, WrittenRowsReadBackFieldForField) {
    const std::vector<std::vector<db::Value>> rows{
        {db::Value("plain"), db::Value("a, b"), db::Value("say \"hi\""), db::Value("two\r\nlines")},
        {db::Value(), db::Value(""), db::Value(std::int64_t(-7)), db::Value(0.1)},
        {db::Value("Émile Σοφία"), db::Value(true), db::Value(87.3), db::Value("\n")},
    };
    std::ostringstream out;
    db::CsvWriter writer(out);
    for (const auto& row : rows) writer.row(row);
    EXPECT_EQ(out.str().substr(0, 44),
              "plain,\"a, b\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n,\"\",");

    std::istringstream in(out.str());
    db::CsvError error;
    auto records = db::readCsv(in, error);
    ASSERT_TRUE(records) << error.text;
    ASSERT_EQ(records->size(), rows.size());
    EXPECT_EQ((*records)[1].line, 3);  // the quoted line break counts as a line of the file
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ((*records)[r].fields.size(), rows[r].size());
        for (std::size_t f = 0; f < rows[r].size(); ++f) {
            const auto& field = (*records)[r].fields[f];
            EXPECT_EQ(field.isNull(), rows[r][f].isNull()) << r << "," << f;
            if (!rows[r][f].isNull()) {
                EXPECT_EQ(field.text, db::valueText(rows[r][f])) << r << "," << f;
            }
        }
    }
    EXPECT_EQ(db::valueText(db::Value(0.1)), "0.1");
    EXPECT_EQ(std::stod(db::valueText(db::Value(1.0 / 3))), 1.0 / 3);
}

TEST(Csv, MalformedFilesAreNamedByLineAndColumn) {
    struct {
        const char* text;
        int line, column;
    } cases[] = {
        {"a,b\r\n1,\"open\r\n", 2, 2},
        {"a,b\n1,x\"y\n", 2, 2},
        {"a,b\n\"q\"x,2\n", 2, 1},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        db::CsvError error;
        EXPECT_FALSE(db::readCsv(in, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.column, c.column) << c.text;
    }
    // A spreadsheet's byte-order mark and LF line ends are taken as they come.
    std::istringstream in(
        "\xEF\xBB\xBF"
        "a,b\n\n1,2");
    db::CsvError error;
    auto records = db::readCsv(in, error);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].fields[0].text, "a");
    EXPECT_EQ((*records)[1].line, 3);
    EXPECT_EQ((*records)[1].fields[1].text, "2");
}

}  // namespace
}  // namespace orvex
