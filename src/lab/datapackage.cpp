/*
 * Builds the text of datapackage.json by joining strings, with no JSON library. dataPackageJson
 * writes the metadata and calls resourceJson per resource, which calls fieldJson per field; text
 * from outside the fixed templates goes through quoted, so its escaping holds for the whole
 * document. Nothing is kept between calls and no file is opened: exportRecorded passes in the
 * resources and notes it gathered and writes the returned string. Commas and indentation are
 * placed by hand, so a new property has to bring its own separator.
 */
#include "lab/datapackage.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "core/version.h"

namespace orvex::lab {

namespace {

using db::FieldType;

// The text as a JSON string with its surrounding quotes: a"b becomes "a\"b". Bytes from 0x20 up,
// other than the quote and the backslash, pass unchanged, so UTF-8 input stays UTF-8 and nothing
// here checks that it is valid.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Where char is signed, the bytes of a multi-byte UTF-8 character are negative;
            // without the cast they would count as control characters and be escaped one by one.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string list(const std::vector<std::string_view>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + quoted(items[i]);
    return out + "]";
}

// The formats of the description that the package format has a type for.
constexpr std::string_view isoUtc = "YYYY-MM-DDThh:mm:ss.sssZ (UTC)";
constexpr std::string_view timeOfDay = "hh:mm:ss, 24-hour time of day";

// A Text field gets a date or time type only when its format equals one of the two constants above
// character for character; otherwise it stays a string.
std::string fieldJson(const db::FieldDescription& f, const std::string& indent,
                      const ExportNotes& notes) {
    std::string type = "string", format;
    std::string extra;
    switch (f.type) {
    case FieldType::Text:
        if (f.format == isoUtc) {
            type = "datetime";
            // The default datetime format of Table Schema has no fractions of a second, which
            // these values carry.
            format = "any";
        } else if (f.format == timeOfDay) {
            type = "time";
        }
        break;
    case FieldType::Integer: type = "integer"; break;
    case FieldType::Number: type = "number"; break;
    case FieldType::YesNo:
        type = "boolean";
        // Starts with its own comma because it is appended after the type and the optional format.
        extra = ", \"trueValues\": [\"1\"], \"falseValues\": [\"0\"]";
        break;
    case FieldType::Date: type = "date"; break;
    case FieldType::Bytes:
        // For a spreadsheet a cell may begin with an apostrophe, which no base64 holds.
        if (!notes.forSpreadsheet) format = "binary";
        break;
    }
    std::string description(f.meaning);
    if (!f.format.empty()) description += " (" + std::string(f.format) + ")";
    if (f.type == FieldType::Bytes && notes.forSpreadsheet)
        description += "; an apostrophe before base64 that begins with + is no part of it";
    std::string out = indent + "{\"name\": " + quoted(f.field) + ", \"type\": " + quoted(type);
    if (!format.empty()) out += ", \"format\": " + quoted(format);
    out += extra + ", \"description\": " + quoted(description);
    std::vector<std::string> constraints;
    if (!f.levels.empty()) constraints.push_back("\"enum\": " + list(f.levels));
    // Quoting doubles a pattern's backslashes, so \d is written \\d and a JSON reader gets \d
    // back.
    if (!f.pattern.empty()) constraints.push_back("\"pattern\": " + quoted(f.pattern));
    if (f.range) {
        constraints.push_back("\"minimum\": " + std::to_string(f.range->min));
        constraints.push_back("\"maximum\": " + std::to_string(f.range->max));
    }
    if (!constraints.empty()) {
        out += ", \"constraints\": {";
        for (std::size_t i = 0; i < constraints.size(); ++i)
            out += (i ? ", " : "") + constraints[i];
        out += "}";
    }
    return out + "}";
}

std::string resourceJson(const PackageResource& resource,
                         const std::map<std::string_view, bool>& present,
                         const ExportNotes& notes) {
    const db::TableDescription& table = *resource.table;
    std::string out = "    {\n";
    out += "      \"profile\": \"tabular-data-resource\",\n";
    out += "      \"name\": " + quoted(resourceName(table.table)) + ",\n";
    out += "      \"title\": " + quoted(table.table) + ",\n";
    out += "      \"description\": " + quoted(table.meaning) + ",\n";
    out += "      \"path\": " + quoted(resource.path) + ",\n";
    out += "      \"format\": \"csv\",\n      \"mediatype\": \"text/csv\",\n";
    out += "      \"encoding\": \"utf-8\",\n";
    out +=
        "      \"dialect\": {\"delimiter\": \",\", \"quoteChar\": \"\\\"\", \"doubleQuote\": "
        "true, \"lineTerminator\": \"\\r\\n\", \"header\": true},\n";
    out += "      \"schema\": {\n        \"fields\": [\n";
    // Same order as the header and columns exportRecorded writes, since both walk table.fields.
    for (std::size_t i = 0; i < table.fields.size(); ++i)
        out += fieldJson(table.fields[i], "          ", notes) +
               (i + 1 < table.fields.size() ? ",\n" : "\n");
    out += "        ],\n        \"missingValues\": [\"\"]";
    if (resource.keysHold && !table.primaryKey.empty())
        out += ",\n        \"primaryKey\": " + list(table.primaryKey);
    std::vector<std::string> keys;
    for (const db::ForeignKey& key : table.foreignKeys) {
        // A key names only what the package holds.
        auto target = present.find(key.table);
        // The lookup uses the table's own spelling; only the written reference is lower-cased, by
        // the same resourceName that names the resource, so the two agree.
        if (!resource.keysHold || target == present.end()) continue;
        keys.push_back("{\"fields\": " + list(key.fields) +
                       ", \"reference\": {\"resource\": " + quoted(resourceName(key.table)) +
                       ", \"fields\": " + list(key.referenced) + "}}");
    }
    if (!keys.empty()) {
        out += ",\n        \"foreignKeys\": [\n";
        for (std::size_t i = 0; i < keys.size(); ++i)
            out += "          " + keys[i] + (i + 1 < keys.size() ? ",\n" : "\n");
        out += "        ]";
    }
    return out + "\n      }\n    }";
}

}  // namespace

// Only 1 takes the singular; 0 reads "0 participants marked as pilots".
std::string withoutPilotsText(long long pilotsLeftOut) {
    return "Made without pilots (--no-pilots): " + std::to_string(pilotsLeftOut) +
           (pilotsLeftOut == 1 ? " participant marked as a pilot"
                               : " participants marked as pilots") +
           " (SubjectPilots) left out, with every row of theirs in every file.";
}

// dataTrial becomes datatrial. Tables whose names differ only in case would end up with one
// resource name.
std::string resourceName(std::string_view table) {
    std::string name(table);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string dataPackageJson(const std::vector<PackageResource>& resources,
                            const std::string& created, const ExportNotes& notes) {
    // Filled before any resource is written, because a foreign key may point to a table later in
    // the list. Only the presence of a name counts, not its value. The names are views into the
    // table descriptions, which must outlive this call.
    std::map<std::string_view, bool> present;
    for (const PackageResource& r : resources) present[r.table->table] = true;
    std::string out = "{\n";
    out += "  \"profile\": \"tabular-data-package\",\n";
    out += "  \"name\": \"orvex-export\",\n";
    out += "  \"title\": \"Orvex study export\",\n";
    out += "  \"created\": " + quoted(created) + ",\n";
    // Written even when the count is 0, so a reader can tell that the filter was on.
    if (notes.withoutPilots) {
        out += "  \"description\": " + quoted(withoutPilotsText(notes.pilotsLeftOut)) + ",\n";
        out += "  \"pilotsLeftOut\": " + std::to_string(notes.pilotsLeftOut) + ",\n";
    }
    out += "  \"programVersion\": " + quoted(programVersion()) + ",\n";
    out += "  \"sources\": [{\"title\": " + quoted("orvex-lab " + std::string(programVersion())) +
           "}],\n";
    out += "  \"resources\": [\n";
    for (std::size_t i = 0; i < resources.size(); ++i)
        out +=
            resourceJson(resources[i], present, notes) + (i + 1 < resources.size() ? ",\n" : "\n");
    return out + "  ]\n}\n";
}

}  // namespace orvex::lab
