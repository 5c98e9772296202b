// The treatments of a scenario as plain data: the best one for a disease and the lines of the
// table the participant may see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex {

struct Treatment {
    std::string name;
    std::vector<std::int16_t> help;  // chance in percent to help, per disease position
    std::vector<std::int16_t> hurt;  // chance in percent to hurt, per disease position
};

// The first treatment with the highest chance to help a patient with that disease; 0 when there
// are none.
std::int16_t findBestTreatment(const std::vector<Treatment>& treatments, int disease);

// The legend the risk mode appends to the table's title.
inline const std::string riskLegend = "  \"+\" = chance to help,    \"-\" = chance of hurt";

// The header line and one line per treatment, columns lined up for a fixed-pitch font; empty
// when there are no treatments. `showChances` fills the columns; `risk` adds the hurt columns.
std::vector<std::string> treatmentListLines(const std::vector<Treatment>& treatments,
                                            const std::vector<std::string>& diseaseNames, bool risk,
                                            bool showChances);

}  // namespace orvex
