/*
 * Folds trials into one group per participant and scenario, then turns those groups into
 * per-scenario totals or into table cells padded to lines of text. summarize is the step that
 * reads the trials; summaryTable and scenarioTotals work from its groups, and alignedLines from
 * the finished cells. Nothing is sorted: the order of the trials handed in decides the order of
 * the groups and endings, and which score counts as first or last.
 */
#include "report/study_summary.h"

#include <algorithm>
#include <map>

#include "database/case_fold.h"

namespace orvex::report {

namespace {

// A vector searched from the front, not a map, keeps the endings in the order first met. An n of 1
// counts a trial; a larger n merges a group's tally into a scenario's.
void count(std::vector<std::pair<std::string, int>>& endings, const std::string& ending, int n) {
    auto e = std::find_if(endings.begin(), endings.end(),
                          [&](const auto& p) { return p.first == ending; });
    if (e == endings.end())
        endings.emplace_back(ending, n);
    else
        e->second += n;
}

}  // namespace

std::vector<SummaryGroup> summarize(const std::vector<TrialRecord>& trials) {
    std::vector<SummaryGroup> groups;
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    for (const TrialRecord& t : trials) {
        // For a known key emplace keeps the stored index, for a new one it stores the position the
        // group is about to take, so found->second fits both cases. The setting is compared with
        // its letter case.
        auto [found, added] =
            index.emplace(std::make_pair(db::foldCase(t.subject), t.setting), groups.size());
        // Pushed with 0 trials and no last score, since the lines below complete a first trial
        // just as they do later ones.
        if (added) groups.push_back({t.subject, t.setting, 0, {}, t.score, {}});
        SummaryGroup& g = groups[found->second];
        ++g.trials;
        g.lastScore = t.score;
        count(g.endings, t.result.value_or(unfinishedEnding), 1);
    }
    return groups;
}

std::string endingsText(const std::vector<std::pair<std::string, int>>& endings) {
    std::string text;
    for (const auto& [name, n] : endings)
        text += (text.empty() ? "" : ", ") + name + " " + std::to_string(n);
    return text;
}

std::vector<std::vector<std::string>> summaryTable(const std::vector<SummaryGroup>& groups) {
    std::vector<std::vector<std::string>> table{
        {"Participant", "Scenario", "Trials", "Score", "Endings"}};
    for (const SummaryGroup& g : groups)
        table.push_back({g.subject, g.setting, std::to_string(g.trials),
                         g.firstScore + " -> " + g.lastScore, endingsText(g.endings)});
    return table;
}

std::vector<std::string> alignedLines(const std::vector<std::vector<std::string>>& table) {
    std::vector<std::size_t> widths;
    for (const auto& row : table) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    std::vector<std::string> lines;
    for (const auto& row : table) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool last = i + 1 == row.size();
            const std::string pad(widths[i] - row[i].size(), ' ');
            // Column 2 is Trials: under its six-letter heading "12" gets four blanks in front. The
            // last cell is left unpadded, so no line ends in filler.
            line += i == 2 ? pad + row[i] : row[i] + (last ? "" : pad);
            if (!last) line += "  ";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<ScenarioTotals> scenarioTotals(const std::vector<SummaryGroup>& groups) {
    std::vector<ScenarioTotals> totals;
    for (const SummaryGroup& g : groups) {
        auto t = std::find_if(totals.begin(), totals.end(),
                              [&](const ScenarioTotals& s) { return s.setting == g.setting; });
        if (t == totals.end()) t = totals.insert(totals.end(), ScenarioTotals{g.setting, 0, 0, {}});
        // A group is one participant in one scenario, so counting groups counts participants.
        ++t->participants;
        t->trials += g.trials;
        for (const auto& [ending, n] : g.endings) count(t->endings, ending, n);
    }
    return totals;
}

}  // namespace orvex::report
