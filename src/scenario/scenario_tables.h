// Rows of a scenario's base-rate and disease-symptom tables as they are loaded: plain data, so
// the calculations over them need neither the module that loads them nor a database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/value.h"

namespace orvex {

// A number cell as the table stores it, before it is narrowed for the model; none when the table
// has no such column.
using StoredCell = std::optional<db::Value>;

struct BaseRateRow {
    std::string setting;
    std::int16_t count = 0;
    std::vector<std::int16_t> rates;  // rates[d] from field "D" & (d + 1), whole percent
    // Count and the rates as stored, for the scenario check; empty for rows not read from the
    // table, which are judged by the values above.
    StoredCell storedCount{};
    std::vector<StoredCell> storedRates{};
};

struct SymptomRow {
    bool initVisible = false;
    std::int16_t count = 0;
    std::vector<std::int16_t> probabilities;  // probabilities[d] from field "D" & (d + 1)
    StoredCell storedCount{};                 // as stored, as for BaseRateRow
    std::vector<StoredCell> storedProbabilities{};
};

}  // namespace orvex
