// The study at a glance, per participant and scenario: the trials, how they ended and the score
// from the first trial to the last. `orvex-lab summary` prints it; the report's first page shows
// the same table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/study_record.h"

namespace orvex::report {

struct SummaryGroup {
    std::string subject;  // as the participant's first trial spells it
    std::string setting;
    int trials = 0;
    std::vector<std::pair<std::string, int>> endings;  // in the order first met
    std::string firstScore, lastScore;                 // the scores the rows hold
};

// Ending of a row left started.
inline constexpr const char* unfinishedEnding = "unfinished";

// One group per participant (letter case ignored) and scenario, in the order first met.
std::vector<SummaryGroup> summarize(const std::vector<TrialRecord>& trials);

// A header row, then one row per group: Participant, Scenario, Trials, Score, Endings.
std::vector<std::vector<std::string>> summaryTable(const std::vector<SummaryGroup>& groups);

// The table as lines of text, the columns padded to their widest cell, Trials to the right.
std::vector<std::string> alignedLines(const std::vector<std::vector<std::string>>& table);

// Per scenario, in the order first met: participants, trials and their endings.
struct ScenarioTotals {
    std::string setting;
    int participants = 0;
    int trials = 0;
    std::vector<std::pair<std::string, int>> endings;
};
std::vector<ScenarioTotals> scenarioTotals(const std::vector<SummaryGroup>& groups);

// "Time End 1, Dead 1".
std::string endingsText(const std::vector<std::pair<std::string, int>>& endings);

}  // namespace orvex::report
