// A field value as the database hands it over: Null, a whole number, a double, a text, a Boolean
// or bytes (a file as it lies on disk, which no text column of a server would take). Dates are
// stored as "YYYY-MM-DD" texts.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace orvex::db {

// Bytes of any value, NUL and invalid UTF-8 included; stored as a BLOB, on a server as bytea.
struct Bytes {
    std::string data;
    bool operator==(const Bytes&) const = default;
};

class Value {
public:
    Value() = default;  // Null
    Value(int v) : data_(static_cast<std::int64_t>(v)) {}
    Value(std::int64_t v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(bool v) : data_(v) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(const char* v) : data_(std::string(v)) {}
    Value(Bytes v) : data_(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(data_); }
    bool isDouble() const { return std::holds_alternative<double>(data_); }
    bool isText() const { return std::holds_alternative<std::string>(data_); }
    bool isBoolean() const { return std::holds_alternative<bool>(data_); }
    bool isBytes() const { return std::holds_alternative<Bytes>(data_); }

    // Text form: Null is empty, numbers in their plain decimal form, Booleans "True"/"False",
    // bytes as they are.
    std::string text() const;
    // Numeric forms: Null reads 0; a double becomes a whole number with halves to even; a text
    // reads as the number at its start; bytes read 0.
    std::int64_t integer() const;
    double number() const;
    // Null and 0 read false; any other number true; the texts "True", "Yes" and "1" true.
    bool boolean() const;

    bool operator==(const Value& other) const { return data_ == other.data_; }

    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, bool, Bytes>;
    const Storage& storage() const { return data_; }

private:
    Storage data_;
};

}  // namespace orvex::db
