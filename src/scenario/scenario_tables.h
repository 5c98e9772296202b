// Rows of a scenario's base-rate and disease-symptom tables as they are loaded: plain data, so
// the calculations over them need neither the module that loads them nor a database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex {

struct BaseRateRow {
    std::string setting;
    std::int16_t count = 0;
    std::vector<std::int16_t> rates;  // rates[d] from field "D" & (d + 1), whole percent
};

struct SymptomRow {
    bool initVisible = false;
    std::int16_t count = 0;
    std::vector<std::int16_t> probabilities;  // probabilities[d] from field "D" & (d + 1)
};

}  // namespace orvex
