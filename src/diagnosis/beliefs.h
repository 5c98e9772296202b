// The arithmetic of the belief meters: the yoke pass, the normalization and the one-line summary
// of a diagnosis, over plain meter values so that every combination can be checked without a
// screen. The diagnosis screen applies their results to its meters.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace orvex {

// One belief meter as the pass sees it: its whole-number value and its range.
struct Meter {
    int value = 0;
    int min = 0;
    int max = 100;
};

// The yoke pass after meter `moved` changed: whatever the meters hold above 100 in total is
// taken from the other meters, visited from the one after the moved meter round to the one
// before it. Each but the last gives down to 1, the first that can give all of the rest giving
// only that; the last gives the rest. No meter goes below its own minimum or is raised (a meter
// at 0 gives nothing), so where the last cannot give all of the rest, the meters left at 1 that
// may stand at 0 give their last point, in the same order. Only if some is still left is the
// moved meter itself lowered (no range the screen sets comes to that). So the total never
// exceeds 100, every meter stays within its range, and no more meters change than must. Works
// in place.
void yokeBeliefs(std::span<Meter> meters, int moved);

// The meters rescaled to a total of 100 when their total is above 0 and below 90, or above
// 100; otherwise their values as they are. Each value becomes the whole part of value x 100 /
// total; a value that would leave its meter's range is brought to the nearer end of it, and if
// that lifts the total above 100, the meters with the most above their minimum (the first of
// them at a tie) give one each until it is 100.
std::vector<int> normalizedBeliefs(std::span<const Meter> meters);

// The row that wins a commit of these beliefs: the first of the rows holding the highest; 0 when
// there are none. The summary, the score's guess and the record all go by it.
std::size_t firstHighestRow(std::span<const int> beliefs);

// The summary of a diagnosis: every row holding the highest belief, in row order, as its disease
// and belief ("Flu 40%,  Cold 40%"); the guess is the first of them (firstHighestRow).
struct DiagnosisSummary {
    std::string text;
    int guessRow = 0;
    int highest = 0;
};
DiagnosisSummary summarizeDiagnosis(const std::vector<std::string>& diseases,
                                    std::span<const int> beliefs);

}  // namespace orvex
