/*
 * Integer arithmetic on the percentages of the belief meters, with no state kept between calls.
 * yokeBeliefs changes the meters in place, while normalizedBeliefs leaves them alone and returns
 * new values. summarizeDiagnosis takes its guess from firstHighestRow, so ties are settled in one
 * place.
 */
#include "diagnosis/beliefs.h"

#include <algorithm>
#include <numeric>

namespace orvex {

void yokeBeliefs(std::span<Meter> meters, int moved) {
    const int n = static_cast<int>(meters.size());
    // Starting at -100 leaves just the surplus: 60, 30 and 25 give 15, and with meter 0 moved, the
    // next one drops from 30 to 15.
    int excess = -100;
    for (const Meter& meter : meters) excess += meter.value;
    if (excess <= 0 || n < 2) return;
    // Wraps round the row, so step n - 1 is the meter before the moved one; moved must be a valid
    // index.
    auto visited = [&](int step) -> Meter& { return meters[(moved + step) % n]; };
    auto take = [&](Meter& meter, int floor) {
        const int give = std::min(excess, std::max(0, meter.value - std::max(floor, meter.min)));
        meter.value -= give;
        excess -= give;
    };
    // The others before the last give down to 1, the last down to its minimum.
    for (int step = 1; step < n - 1 && excess > 0; ++step) take(visited(step), 1);
    if (excess > 0) take(visited(n - 1), visited(n - 1).min);
    // Meters that may stand at 0 give their last point before the moved meter gives anything.
    for (int step = 1; step < n - 1 && excess > 0; ++step) take(visited(step), 0);
    if (excess > 0) take(meters[moved], meters[moved].min);
}

std::vector<int> normalizedBeliefs(std::span<const Meter> meters) {
    std::vector<int> values;
    int total = 0;
    for (const Meter& meter : meters) {
        values.push_back(meter.value);
        total += meter.value;
    }
    if (!((total > 0 && total < 90) || total > 100)) return values;
    // Division drops fractions and nothing is topped up: three meters at 60 become 33 each, 99 in
    // total.
    for (std::size_t i = 0; i < meters.size(); ++i)
        values[i] = std::clamp(meters[i].value * 100 / total, meters[i].min,
                               std::max(meters[i].min, meters[i].max));
    int sum = std::accumulate(values.begin(), values.end(), 0);
    // Only values raised to their minimum can bring the sum above 100.
    while (sum > 100) {
        std::size_t richest = 0;
        for (std::size_t i = 1; i < values.size(); ++i)
            if (values[i] - meters[i].min > values[richest] - meters[richest].min) richest = i;
        if (values[richest] <= meters[richest].min) break;  // every meter at its minimum
        --values[richest];
        --sum;
    }
    return values;
}

std::size_t firstHighestRow(std::span<const int> beliefs) {
    std::size_t row = 0;
    for (std::size_t i = 1; i < beliefs.size(); ++i)
        if (beliefs[i] > beliefs[row]) row = i;
    return row;
}

DiagnosisSummary summarizeDiagnosis(const std::vector<std::string>& diseases,
                                    std::span<const int> beliefs) {
    DiagnosisSummary summary;
    // Rows without a partner in the other list are ignored, which keeps both indexes in range.
    beliefs = beliefs.first(std::min(beliefs.size(), diseases.size()));
    if (beliefs.empty()) return summary;
    summary.guessRow = static_cast<int>(firstHighestRow(beliefs));
    summary.highest = beliefs[summary.guessRow];
    for (std::size_t i = 0; i < beliefs.size(); ++i) {
        if (beliefs[i] != summary.highest) continue;
        if (!summary.text.empty()) summary.text += ",  ";
        summary.text += diseases[i] + " " + std::to_string(beliefs[i]) + "%";
    }
    return summary;
}

}  // namespace orvex
