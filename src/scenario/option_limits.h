// The ranges the numeric options keep so that the score's arithmetic holds: the health award is
// formed in 16 bits at health 100, the two costs are 16-bit, and the running score stays far
// inside its 32 bits. One rule, used wherever an option enters: the options screen, the options
// row at load, the scenario check and the options file of a scenario import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

struct OptionLimit {
    std::string_view field;  // the column of tblAppDefault
    std::string_view label;  // the caption of its box on the options screen
    std::int64_t min, max;
};

// Heal Award, Maximum Belief Cost, Test Cost and Initial Score, in the screen's order.
const std::vector<OptionLimit>& optionLimits();

// The limit of a tblAppDefault column; nullopt for a column that has none.
std::optional<OptionLimit> optionLimit(std::string_view field);

// Empty when `value` is a finite number within the field's range (or the field has no range);
// otherwise the refusal, naming `where` (a table and row, or a screen), the field and the range,
// e.g. "Options screen, Heal Award (HealAward): 400 is outside 0 to 327."
std::string optionRangeFault(std::string_view where, std::string_view field, double value);

}  // namespace orvex
