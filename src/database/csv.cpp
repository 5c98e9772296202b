/*
 * Writes rows of database values as CSV text and parses such text back into records. CsvWriter
 * quotes each field where needed and streams it out at once; readCsv loads the whole input and
 * walks it with one index, counting lines for its messages. Both sides rely on quotes to tell an
 * empty text from Null, so that convention must change in both together. Reading restores no
 * types, only texts and whether they were quoted.
 */
#include "database/csv.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>

namespace orvex::db {

std::string valueText(const db::Value& value) {
    const auto& storage = value.storage();
    if (const auto* v = std::get_if<double>(&storage)) {
        // The shortest form of a double needs at most 24 characters. to_chars ignores the locale,
        // so the decimal mark is a point and never a comma, and it writes no terminating zero,
        // hence the end taken from result.ptr.
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, *v);
        return std::string(buffer, result.ptr);
    }
    if (const auto* v = std::get_if<bool>(&storage)) return *v ? "1" : "0";
    if (const auto* v = std::get_if<db::Bytes>(&storage)) return base64(v->data);
    return value.text();
}

std::string spreadsheetText(std::string_view text) {
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        return "'" + std::string(text);
    return std::string(text);
}

std::string base64(std::string_view bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes give n + 1 digits, and padding fills the rest: the single byte 0x4D makes the
        // group 0x4D0000, whose first two digits are 19 and 16, so the result is "TQ==".
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

void CsvWriter::field(const std::string& text, bool forceQuotes) {
    if (!forceQuotes && text.find_first_of(",\"\r\n") == std::string::npos) {
        out_ << text;
        return;
    }
    out_ << '"';
    for (char c : text) {
        if (c == '"') out_ << '"';
        out_ << c;
    }
    out_ << '"';
}

void CsvWriter::row(const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out_ << ',';
        field(fields[i], false);
    }
    out_ << "\r\n";
}

void CsvWriter::row(const std::vector<db::Value>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out_ << ',';
        // Null leaves nothing between the commas, while an empty text is forced into quotes: Null,
        // "" and 3 become ,"",3.
        if (values[i].isNull()) continue;
        const std::string text = valueText(values[i]);
        field(text, text.empty());
    }
    out_ << "\r\n";
}

std::optional<std::vector<CsvRecord>> readCsv(std::istream& in, CsvError& error) {
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t i = data.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    std::vector<CsvRecord> records;
    int line = 1;
    while (i < data.size()) {
        // A blank line is no record.
        if (data[i] == '\n' || (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')) {
            i += data[i] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        CsvRecord record;
        record.line = line;
        for (;;) {
            CsvField field;
            // Counts fields from 1, not characters.
            const int column = static_cast<int>(record.fields.size()) + 1;
            if (i < data.size() && data[i] == '"') {
                field.quoted = true;
                // An unclosed quote swallows the rest of the file, so the error names the line
                // where the field opened rather than the last one.
                const int startLine = line;
                ++i;
                for (;;) {
                    if (i >= data.size()) {
                        error = {startLine, column, "a quoted field is not closed"};
                        return std::nullopt;
                    }
                    if (data[i] == '"') {
                        if (i + 1 < data.size() && data[i + 1] == '"') {
                            field.text += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Line breaks inside quotes stay in the text as they are, but must be counted
                    // to keep later line numbers right.
                    if (data[i] == '\n') ++line;
                    field.text += data[i++];
                }
                if (i < data.size() && data[i] != ',' && data[i] != '\n' &&
                    !(data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')) {
                    error = {line, column, "text after the closing quote of a quoted field"};
                    return std::nullopt;
                }
            } else {
                // A CR without an LF after it does not end the field; it is kept as text.
                while (i < data.size() && data[i] != ',' && data[i] != '\n' &&
                       !(data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')) {
                    if (data[i] == '"') {
                        error = {line, column,
                                 "a quote inside a field that does not start with one"};
                        return std::nullopt;
                    }
                    field.text += data[i++];
                }
            }
            record.fields.push_back(std::move(field));
            // After a comma another field always follows, even at the end of the data: "a," gives
            // two fields, the second one Null.
            if (i < data.size() && data[i] == ',') {
                ++i;
                continue;
            }
            if (i < data.size()) {
                // A CR seen here is the start of a CR LF, because both field branches stop at no
                // other CR, so skipping two bytes is right.
                i += data[i] == '\r' ? 2 : 1;
                ++line;
            }
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace orvex::db
