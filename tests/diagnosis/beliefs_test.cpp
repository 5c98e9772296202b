// The belief arithmetic: the yoke pass over every reachable combination of meters, the
// normalization and the summary with its ties.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "diagnosis/beliefs.h"

namespace orvex {
namespace {

std::vector<Meter> meters(std::vector<int> values, int min, int max) {
    std::vector<Meter> result;
    for (int value : values) result.push_back({value, min, max});
    return result;
}

std::vector<int> valuesOf(const std::vector<Meter>& meters) {
    std::vector<int> values;
    for (const Meter& meter : meters) values.push_back(meter.value);
    return values;
}

std::vector<int> yoked(std::vector<int> values, int moved, int min = 1, int max = 100) {
    auto rows = meters(std::move(values), min, max);
    yokeBeliefs(rows, moved);
    return valuesOf(rows);
}

TEST(YokePass, TheWorkedExamples) {
    struct Case {
        std::vector<int> before;  // the moved meter already at its new value
        int moved;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{40, 50, 30}, 0, {40, 30, 30}},
        {{60, 5, 75}, 0, {60, 1, 39}},
        // The visit starts after the moved meter and wraps round.
        {{30, 60, 20}, 1, {30, 60, 10}},
        {{30, 70, 5}, 1, {29, 70, 1}},
        {{1, 1, 30, 70}, 2, {1, 1, 30, 68}},
        // Four rows, one raised to its maximum of 97: the other three end at 1.
        {{97, 1, 1, 2}, 0, {97, 1, 1, 1}},
        {{40, 30, 97, 20}, 2, {1, 1, 97, 1}},
        // A total of 100 or less changes nothing: lowering a meter never moves the others.
        {{20, 50, 30}, 0, {20, 50, 30}},
        {{10, 50, 30}, 0, {10, 50, 30}},
    };
    for (const Case& c : cases) EXPECT_EQ(yoked(c.before, c.moved), c.after) << c.moved;
}

// Where taking the rest from the last meter alone would take it below its minimum (meters from 0
// when every disease is judged), each meter gives only down to its minimum, one at its minimum
// gives nothing and is not raised, and the rest comes off the moved meter only when nothing else
// can give.
TEST(YokePass, NoMeterLeavesItsRange) {
    // The last meter would go to -1: the meter left at 1 gives its last point instead.
    EXPECT_EQ(yoked({50, 0, 100}, 2, 0), (std::vector<int>{0, 0, 100}));
    EXPECT_EQ(yoked({40, 0, 30, 90}, 3, 0), (std::vector<int>{1, 0, 9, 90}));
    EXPECT_EQ(yoked({30, 1, 0, 100}, 3, 0), (std::vector<int>{0, 0, 0, 100}));
    // A meter at 0 is not raised to 1 on the way.
    EXPECT_EQ(yoked({0, 30, 90}, 2, 0), (std::vector<int>{0, 10, 90}));
    EXPECT_EQ(yoked({97, 1, 4, 0}, 0, 0), (std::vector<int>{97, 1, 2, 0}));
    // Nothing to take from: the moved meter alone is brought down.
    EXPECT_EQ(yoked({1, 1, 99}, 2, 1, 100), (std::vector<int>{1, 1, 98}));
}

// The pass exactly as the screen's rule first read, for comparison wherever it stays in range.
void literalPass(std::array<int, 4>& v, int n, int row) {
    int excess = -100;
    for (int i = 0; i < n; ++i) excess += v[i];
    if (excess <= 0) return;
    for (int step = 1; step < n; ++step) {
        int& value = v[(row + step) % n];
        if (step == n - 1) {
            value -= excess;
        } else if (value > excess) {
            value -= excess;
            return;
        } else {
            excess -= value - 1;
            value = 1;
        }
    }
}

// Every state a yoked screen can hold (each meter within its range, total at most 100), every
// meter moved to every value its range allows: afterwards every meter is within its range, the
// total is at most 100 and the moved meter keeps its new value; a move that leaves the total at
// most 100 (every move down among them) changes nothing else. Rows of the ordinary screen range
// 1 .. 101 - n, and there the result is the rule as first read in every state. On the
// all-diseases screen every meter starts at 0 and the last keeps the maximum 100; there the
// first reading can take the last meter below 0 or raise a meter at 0 to 1. Wherever it does
// neither, the result is the same; where it only raises, the pass changes no more meters. The
// pass depends on the other meters and the moved meter's new value only, so
// the walk is over those.
struct Walk {
    long long checked = 0;
    long long outOfRange = 0;  // states where the rule as first read leaves a meter's range
    std::string fault;         // the first state that broke a rule
};

void walkEveryState(int n, bool allDiseases, Walk& walk) {
    std::array<Meter, 4> range{};
    for (int i = 0; i < n; ++i) {
        range[i].min = allDiseases ? 0 : 1;
        range[i].max = (allDiseases && i == n - 1) ? 100 : 101 - n;
    }
    auto describe = [&](const std::array<int, 4>& start, int moved, int to, const char* rule) {
        std::string text = std::string(rule) + ": meters";
        for (int i = 0; i < n; ++i) text += " " + std::to_string(start[i]);
        return text + ", meter " + std::to_string(moved) + " moved to " + std::to_string(to);
    };
    for (int moved = 0; moved < n && walk.fault.empty(); ++moved) {
        std::array<int, 4> start{};
        for (int i = 0; i < n; ++i) start[i] = range[i].min;
        while (walk.fault.empty()) {
            int others = 0;
            for (int i = 0; i < n; ++i)
                if (i != moved) others += start[i];
            // Reachable: the moved meter's old value fitted beside the others.
            for (int to = range[moved].min;
                 others + range[moved].min <= 100 && to <= range[moved].max; ++to) {
                std::array<Meter, 4> rows = range;
                for (int i = 0; i < n; ++i) rows[i].value = i == moved ? to : start[i];
                yokeBeliefs(std::span<Meter>(rows.data(), n), moved);
                ++walk.checked;
                int after = 0;
                bool inRange = true, othersKept = true;
                for (int i = 0; i < n; ++i) {
                    after += rows[i].value;
                    inRange =
                        inRange && rows[i].value >= rows[i].min && rows[i].value <= rows[i].max;
                    othersKept = othersKept && (i == moved || rows[i].value == start[i]);
                }
                if (!inRange) walk.fault = describe(start, moved, to, "a meter left its range");
                if (after > 100) walk.fault = describe(start, moved, to, "total above 100");
                if (rows[moved].value != to)
                    walk.fault = describe(start, moved, to, "the moved meter changed");
                if (others + to <= 100 && !othersKept)
                    walk.fault = describe(start, moved, to, "a total within 100 moved others");

                std::array<int, 4> literal = start;
                literal[moved] = to;
                literalPass(literal, n, moved);
                bool literalInRange = true, literalRaised = false, same = true;
                int changed = 0, literalChanged = 0;
                for (int i = 0; i < n; ++i) {
                    literalInRange = literalInRange && literal[i] >= range[i].min;
                    literalRaised = literalRaised || (i != moved && literal[i] > start[i]);
                    same = same && literal[i] == rows[i].value;
                    changed += rows[i].value != (i == moved ? to : start[i]);
                    literalChanged += literal[i] != (i == moved ? to : start[i]);
                }
                if (!literalInRange) {
                    ++walk.outOfRange;
                } else if (literalRaised ? changed > literalChanged : !same) {
                    walk.fault = describe(start, moved, to, "differs from the first reading");
                }
                if (!walk.fault.empty()) break;
            }
            // Next combination of the other meters (the moved one stays at its minimum).
            int digit = 0;
            for (; digit < n; ++digit) {
                if (digit == moved) continue;
                if (++start[digit] <= range[digit].max) break;
                start[digit] = range[digit].min;
            }
            if (digit == n) break;
        }
    }
}

TEST(YokePass, EveryReachableStateOfTheOrdinaryScreen) {
    for (int n = 2; n <= 4; ++n) {
        Walk walk;
        walkEveryState(n, false, walk);
        EXPECT_EQ(walk.fault, "") << n << " rows";
        EXPECT_GT(walk.checked, 0);
        EXPECT_EQ(walk.outOfRange, 0) << n << " rows from 1 never need the rule";
    }
}

TEST(YokePass, EveryReachableStateOfTheAllDiseasesScreen) {
    for (int n = 2; n <= 4; ++n) {
        Walk walk;
        walkEveryState(n, true, walk);
        EXPECT_EQ(walk.fault, "") << n << " rows";
        EXPECT_GT(walk.checked, 0);
        // The states the rule is there for arise from three rows on; with two the one other
        // meter can always give the whole excess.
        if (n > 2) {
            EXPECT_GT(walk.outOfRange, 0) << n << " rows";
        }
    }
}

std::vector<int> normalized(std::vector<int> values, int min = 1, int max = 100) {
    return normalizedBeliefs(meters(std::move(values), min, max));
}

TEST(Normalization, RescalesTotalsBelow90AndAbove100Only) {
    struct Case {
        std::vector<int> before, after;
    };
    const Case cases[] = {
        {{30, 30}, {50, 50}},
        {{60, 25}, {70, 29}},
        {{60, 30}, {60, 30}},
        {{80, 40}, {66, 33}},
        {{50, 39}, {56, 43}},  // 89
        {{50, 40}, {50, 40}},  // 90
        {{50, 50}, {50, 50}},  // 100
        {{51, 50}, {50, 49}},  // 101
        {{0, 0}, {0, 0}},      // 0
        {{10, 20, 30, 20}, {12, 25, 37, 25}},
        {{90, 10}, {90, 10}},
        {{40, 40, 20}, {40, 40, 20}},
        {{89}, {100}},
        {{100}, {100}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::string label;
        for (int v : c.before) label += std::to_string(v) + " ";
        EXPECT_EQ(normalized(c.before, 0), c.after) << label;
    }
}

// A meter at 1 among a total far above 100 would be scaled to 0, below its minimum.
TEST(Normalization, KeepsEveryMeterWithinItsRange) {
    EXPECT_EQ(normalized({100, 100, 1}), (std::vector<int>{49, 49, 1}));
    EXPECT_EQ(normalized({100, 100, 100, 1}), (std::vector<int>{33, 33, 33, 1}));
    // Lifted to its minimum, a meter must not push the total past 100.
    for (int a = 1; a <= 100; ++a)
        for (int b = 1; b <= 100; ++b)
            for (int c = 1; c <= 100; ++c) {
                const std::vector<int> after = normalized({a, b, c, 1});
                const int total = std::accumulate(after.begin(), after.end(), 0);
                ASSERT_LE(total, 100) << a << " " << b << " " << c;
                if (a + b + c + 1 > 100 || a + b + c + 1 < 90) {
                    ASSERT_GE(total, 90);
                }
                for (int v : after) ASSERT_GE(v, 1);
            }
    // A yoked all-diseases row keeps its lower maximum.
    std::vector<Meter> rows{{89, 0, 97}, {0, 0, 97}, {0, 0, 97}, {0, 0, 100}};
    EXPECT_EQ(normalizedBeliefs(rows), (std::vector<int>{97, 0, 0, 0}));
}

TEST(DiagnosisSummary, NamesEveryRowHoldingTheHighestBelief) {
    struct Case {
        std::vector<std::string> names;
        std::vector<int> beliefs;
        std::string text;
        int guessRow;
    };
    const Case cases[] = {
        {{"A", "B"}, {60, 40}, "A 60%", 0},
        {{"A", "B", "C"}, {40, 40, 20}, "A 40%,  B 40%", 0},
        {{"A", "B", "C"}, {40, 60, 60}, "B 60%,  C 60%", 1},
        {{"A", "B"}, {50, 50}, "A 50%,  B 50%", 0},
        {{"A", "B", "C", "D"}, {10, 20, 30, 40}, "D 40%", 3},
        {{"A"}, {100}, "A 100%", 0},
    };
    for (const Case& c : cases) {
        const DiagnosisSummary summary = summarizeDiagnosis(c.names, c.beliefs);
        EXPECT_EQ(summary.text, c.text);
        EXPECT_EQ(summary.guessRow, c.guessRow) << c.text;
    }
}

}  // namespace
}  // namespace orvex
