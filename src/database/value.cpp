/*
 * Reads a field value in whichever form the caller asks for, by testing the type it holds and
 * converting it.
 */
#include "database/value.h"

#include "core/convert.h"

namespace orvex::db {

std::string Value::text() const {
    struct {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return plainNumber(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(const Bytes& v) const { return v.data; }
    } visitor;
    // One overload answers for each type the storage can hold; a type added to the storage with no
    // fitting overload does not compile.
    return std::visit(visitor, data_);
}

std::int64_t Value::integer() const {
    // Returned without a detour through double, which would lose digits beyond 2^53.
    if (auto* v = std::get_if<std::int64_t>(&data_)) return *v;
    if (auto* v = std::get_if<bool>(&data_)) return *v ? 1 : 0;
    // Doubles and texts go through number(): 2.5 gives 2 and 3.5 gives 4.
    return roundHalfEven(number());
}

double Value::number() const {
    if (auto* v = std::get_if<std::int64_t>(&data_)) return static_cast<double>(*v);
    if (auto* v = std::get_if<double>(&data_)) return *v;
    if (auto* v = std::get_if<bool>(&data_)) return *v ? 1.0 : 0.0;
    if (auto* v = std::get_if<std::string>(&data_)) return leadingNumber(*v);
    // Null and bytes end here.
    return 0.0;
}

bool Value::boolean() const {
    if (auto* v = std::get_if<bool>(&data_)) return *v;
    if (auto* v = std::get_if<std::int64_t>(&data_)) return *v != 0;
    if (auto* v = std::get_if<double>(&data_)) return *v != 0.0;
    if (auto* v = std::get_if<std::string>(&data_)) {
        std::string t = lowerCase(trimmed(*v));
        return t == "true" || t == "yes" || t == "1";
    }
    return false;
}

}  // namespace orvex::db
