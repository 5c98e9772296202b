// Comma-separated files as RFC 4180 has them: fields holding a comma, a quote or a line break are
// quoted, quotes inside doubled, lines end in CR LF. An empty quoted field ("") is an empty text
// and a bare empty field is Null, so a Null and an empty text come back apart.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "database/value.h"

namespace orvex::db {

// The text of a value in a file: whole numbers plainly, doubles in their shortest form that
// reads back to the same double, Booleans as 1 and 0, bytes in base64.
std::string valueText(const db::Value& value);

// A text cell as a spreadsheet is to show it: a cell beginning with "=", "+", "-", "@", a tab or
// a carriage return would be taken for a formula, so it gets a leading apostrophe, which the
// spreadsheet shows as the mark of a text. Any other text comes back as it is. Only for fields
// of text: a number keeps its sign.
std::string spreadsheetText(std::string_view text);

// RFC 4648 base64 with padding.
std::string base64(std::string_view bytes);

class CsvWriter {
public:
    explicit CsvWriter(std::ostream& out) : out_(out) {}
    void row(const std::vector<std::string>& fields);
    void row(const std::vector<db::Value>& values);

private:
    void field(const std::string& text, bool forceQuotes);
    std::ostream& out_;
};

struct CsvField {
    std::string text;
    bool quoted = false;
    bool isNull() const { return text.empty() && !quoted; }
};

struct CsvRecord {
    int line = 0;  // line of the file the record starts on, from 1
    std::vector<CsvField> fields;
};

struct CsvError {
    int line = 0;
    int column = 0;
    std::string text;
};

// Reads a whole file; a byte-order mark at its start is skipped. Line ends may be CR LF or LF.
// Blank lines are skipped. Returns none and sets `error` at the first malformed field.
std::optional<std::vector<CsvRecord>> readCsv(std::istream& in, CsvError& error);

}  // namespace orvex::db
