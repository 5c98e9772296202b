/*
 * Holds one table of inclusive bounds for the numeric options and words the refusal for a value
 * outside them. optionRangeFault looks the field up through optionLimit by its exact column name;
 * a field that is not in the table passes with an empty text.
 */
#include "scenario/option_limits.h"

#include <cmath>
#include <sstream>

namespace orvex {

const std::vector<OptionLimit>& optionLimits() {
    // 327 × 100 is the largest award that still fits 16 bits at health 100.
    static const std::vector<OptionLimit> limits{
        {"HealAward", "Heal Award", 0, 327},
        {"MaxBeliefCost", "Maximum Belief Cost", 0, 32767},
        {"TestCost", "Test Cost", 0, 32767},
        {"InitScore", "Initial Score", -1'000'000'000, 1'000'000'000},
    };
    return limits;
}

std::optional<OptionLimit> optionLimit(std::string_view field) {
    for (const OptionLimit& limit : optionLimits())
        if (limit.field == field) return limit;
    return std::nullopt;
}

std::string optionRangeFault(std::string_view where, std::string_view field, double value) {
    const auto limit = optionLimit(field);
    if (!limit) return {};
    if (std::isfinite(value) && value >= static_cast<double>(limit->min) &&
        value <= static_cast<double>(limit->max))
        return {};
    // With the default six digits 1000000001 would print as 1e+09 and seem to lie inside the
    // range; fifteen digits show it whole.
    std::ostringstream text;
    text.precision(15);
    text << where << ", " << limit->label << " (" << limit->field << "): ";
    if (std::isfinite(value))
        text << value;
    else
        text << "a value that is not a finite number";
    text << " is outside " << limit->min << " to " << limit->max << ".";
    return text.str();
}

}  // namespace orvex
