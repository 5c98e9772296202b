/*
 * Picks the treatment with the highest chance to help against a disease and lays the treatments
 * out as lines of text in padded columns. The widths are worked out once from the disease names
 * and serve both the header and the chances, so the two keep the same spacing. A chance that is
 * not there counts as 0.
 */
#include "simulation/treatment_table.h"

#include <algorithm>

#include "core/convert.h"

namespace orvex {

namespace {
constexpr std::size_t nameColumn = 18;
constexpr std::size_t diseaseColumn = 11;

// Pads by characters rather than bytes, so names with accented letters still fill their column;
// longer text is returned uncut.
std::string padTo(std::string text, std::size_t width, char fill) {
    const std::size_t length = utf8Length(text);
    if (length < width) text.append(width - length, fill);
    return text;
}

int chance(const std::vector<std::int16_t>& chances, std::size_t d) {
    return d < chances.size() ? chances[d] : 0;
}
}  // namespace

std::int16_t findBestTreatment(const std::vector<Treatment>& treatments, int disease) {
    // Starts below 0 so that even a chance of 0 counts. Only a higher chance replaces the choice,
    // so the first of equal treatments wins; an empty list gives 0.
    int best = -1;
    std::int16_t index = 0;
    for (std::size_t t = 0; t < treatments.size(); ++t) {
        const int help = chance(treatments[t].help, static_cast<std::size_t>(disease));
        if (help > best) {
            best = help;
            index = static_cast<std::int16_t>(t);
        }
    }
    return index;
}

std::vector<std::string> treatmentListLines(const std::vector<Treatment>& treatments,
                                            const std::vector<std::string>& diseaseNames, bool risk,
                                            bool showChances) {
    if (treatments.empty()) return {};
    // Every name is shown whole with a blank after it: a column widens past its 11 characters
    // only for a name that fills them, and the chances below it widen with it.
    std::vector<std::size_t> widths;
    for (const std::string& name : diseaseNames)
        widths.push_back(std::max(diseaseColumn, utf8Length(name) + 1));
    std::string header = std::string(nameColumn, '.') + "  ";
    for (std::size_t d = 0; d < diseaseNames.size(); ++d) {
        header += padTo(diseaseNames[d], widths[d], ' ');
        // Two blanks, two letters and the minus make five characters, as wide as a two-digit hurt
        // chance in the lines below.
        if (risk) header += "  " + utf8Prefix(diseaseNames[d], 2) + "-";
    }
    std::vector<std::string> lines{header};
    for (const Treatment& treatment : treatments) {
        std::string line = padTo(treatment.name, nameColumn, '.');
        if (showChances) {
            for (std::size_t d = 0; d < diseaseNames.size(); ++d) {
                // With a two-digit chance this text is 4 + 1 + 2 + 4 = 11 characters, just the
                // narrowest column; padTo adds blanks only under a wider name.
                line +=
                    padTo("    ." + padded(chance(treatment.help, d), 2) + "    ", widths[d], ' ');
                if (risk) line += "  ." + padded(chance(treatment.hurt, d), 2);
            }
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace orvex
