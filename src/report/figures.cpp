/*
 * Turns a study's trials and stated hypotheses into figures held as plain data, grouped by
 * scenario. scenarioFigures first groups pointers to the records by setting, then builds six
 * figures for each setting that has trials: belief against posterior, calibration, and four lines
 * over episodes. Those four share perParticipant, which splits the trials into one series per
 * person and is told by a function which number to plot. The pointers refer into the caller's
 * StudyRecord, while the figures returned hold their own copies of names and values.
 */
#include "report/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "database/case_fold.h"
#include "report/calibration.h"

namespace orvex::report {

namespace {

// One series per participant of the episodes of `trials`, x the trial number, y what `value`
// reads of an episode (episodes without a value are left out).
std::vector<Series> perParticipant(
    const std::vector<const TrialRecord*>& trials,
    const std::function<std::optional<double>(const TrialRecord&)>& value) {
    // `index` maps the case-folded name to a position in `series`, so spellings that differ only
    // in letter case share one line, named as first met. The series is added before the value is
    // read, so a participant without values still gets an empty one, and scenarioFigures can count
    // participants from the result.
    std::vector<Series> series;
    std::map<std::string, std::size_t> index;
    for (const TrialRecord* t : trials) {
        auto [found, added] = index.emplace(db::foldCase(t->subject), series.size());
        if (added) series.push_back({t->subject, {}});
        if (auto v = value(*t)) series[found->second].points.emplace_back(t->trial, *v);
    }
    // Lines must run by trial number; the stable sort keeps the given order for equal numbers.
    for (Series& s : series)
        std::stable_sort(s.points.begin(), s.points.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    return series;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

Figure beliefFigure(const std::vector<const StatedHypothesis*>& stated) {
    Figure f;
    f.key = "belief-posterior";
    f.kind = Figure::Kind::Points;
    f.xAxis = "Posterior of the actual disease given the tests seen (probability)";
    f.yAxis = "Stated belief in the actual disease (probability)";
    f.x = Range{0, 1};
    f.y = Range{0, 1};
    f.diagonal = "Belief = posterior";
    Series points;
    // Several hypotheses can belong to one commit, so commits are counted as distinct keys. The
    // setting is not part of the key because the caller passes one scenario's hypotheses. With 10
    // keys in `commits` and 7 in `naming`, the series name ends in "; 3 did not name the actual
    // disease".
    std::set<std::tuple<std::string, int, int>> commits, naming;
    for (const StatedHypothesis* h : stated) {
        const auto commit = std::make_tuple(db::foldCase(h->subject), h->trial, h->commit);
        commits.insert(commit);
        if (!h->actual) continue;
        naming.insert(commit);
        // Without a known posterior there is no x value, so the commit counts as naming the
        // disease but gives no point.
        if (h->posteriorSeen) points.points.emplace_back(*h->posteriorSeen, h->belief);
    }
    f.title = "Belief in the actual disease against its posterior";
    points.name = std::to_string(points.points.size()) + " commits";
    if (commits.size() > naming.size())
        points.name += "; " + std::to_string(commits.size() - naming.size()) +
                       " did not name the actual disease";
    f.series.push_back(std::move(points));
    return f;
}

Figure calibrationFigure(const std::vector<const StatedHypothesis*>& stated) {
    std::vector<Forecast> forecasts;
    // Right and wrong hypotheses of a last commit both become forecasts, since the share in a bin
    // needs both.
    for (const StatedHypothesis* h : stated)
        if (h->lastCommit) forecasts.push_back({h->belief, h->actual});
    Figure f;
    f.key = "calibration";
    f.xAxis = "Stated belief (probability)";
    f.yAxis = "Share that was the actual disease (proportion)";
    f.x = Range{0, 1};
    f.y = Range{0, 1};
    f.diagonal = "Belief = share";
    Series bins{"Bins of 0.1", {}};
    // A bin without forecasts has no mean or share to plot and is skipped.
    for (const CalibrationBin& b : calibrationBins(forecasts, 10))
        if (b.count) bins.points.emplace_back(b.meanBelief, b.shareActual);
    f.series.push_back(std::move(bins));
    f.title = forecasts.empty() ? "Calibration of the last commits: no hypotheses stated"
                                : "Calibration of the last commits: Brier score " +
                                      fixed(brierScore(forecasts), 3) + ", " +
                                      std::to_string(forecasts.size()) + " hypotheses";
    return f;
}

Figure overEpisodes(std::string key, std::string title, std::string yAxis,
                    std::vector<Series> series) {
    Figure f;
    f.key = std::move(key);
    f.title = std::move(title);
    f.xAxis = "Episode (trial number)";
    f.yAxis = std::move(yAxis);
    f.series = std::move(series);
    f.wholeX = true;
    f.wholeY = true;
    return f;
}

}  // namespace

std::vector<ScenarioFigures> scenarioFigures(const StudyRecord& record) {
    std::vector<std::string> settings;
    std::map<std::string, std::vector<const TrialRecord*>> trials;
    std::map<std::string, std::vector<const StatedHypothesis*>> stated;
    for (const TrialRecord& t : record.trials) {
        // The lookup comes before operator[], which would create the entry and hide that the
        // setting is new.
        if (!trials.count(t.setting)) settings.push_back(t.setting);
        trials[t.setting].push_back(&t);
    }
    for (const StatedHypothesis& h : record.hypotheses) stated[h.setting].push_back(&h);

    std::vector<ScenarioFigures> out;
    // The loop follows the trials, so hypotheses of a setting without trials are not drawn. A
    // setting without hypotheses gets an empty list from operator[] and still has both belief
    // figures.
    for (const std::string& setting : settings) {
        const auto& episodes = trials[setting];
        ScenarioFigures s;
        s.setting = setting;
        s.trials = static_cast<int>(episodes.size());
        s.figures.push_back(beliefFigure(stated[setting]));
        s.figures.push_back(calibrationFigure(stated[setting]));
        // A row left started holds the score before its episode, not after it.
        auto score = perParticipant(episodes, [](const TrialRecord& t) -> std::optional<double> {
            if (!t.result) return std::nullopt;
            return std::strtod(t.score.c_str(), nullptr);
        });
        // Read before `score` is moved into the figure below.
        s.participants = static_cast<int>(score.size());
        s.figures.push_back(overEpisodes("score", "Score over episodes (the score after each)",
                                         "Score (points)", std::move(score)));
        s.figures.push_back(overEpisodes(
            "tests", "Tests ordered per episode", "Tests ordered (count)",
            perParticipant(episodes, [](const TrialRecord& t) -> std::optional<double> {
                if (!t.tests) return std::nullopt;
                return *t.tests;
            })));
        s.figures.push_back(overEpisodes(
            "simulated-time", "Simulated time per episode", "Simulated time (minutes)",
            perParticipant(episodes, [](const TrialRecord& t) -> std::optional<double> {
                if (!t.simulatedMinutes) return std::nullopt;
                return *t.simulatedMinutes;
            })));
        s.figures.push_back(overEpisodes(
            "real-time", "Real time per episode", "Real time (seconds)",
            perParticipant(episodes, [](const TrialRecord& t) -> std::optional<double> {
                if (!t.realSeconds) return std::nullopt;
                return *t.realSeconds;
            })));
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace orvex::report
