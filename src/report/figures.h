// The figures of the study report as plain data: per scenario, what each figure plots, its axis
// names with their units and its series. Drawing them is the renderer's business (report.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/study_record.h"

namespace orvex::report {

struct Series {
    std::string name;
    std::vector<std::pair<double, double>> points;  // (x, y) in the order drawn
};

struct Range {
    double from = 0, to = 1;
};

struct Figure {
    enum class Kind { Lines, Points };
    std::string key;           // a short name for its file: "calibration"
    std::string title;         // what it shows, with its figures (the Brier score, a count)
    std::string xAxis, yAxis;  // names with units
    Kind kind = Kind::Lines;
    std::vector<Series> series;
    std::optional<Range> x, y;  // fixed ranges; otherwise fitted to the points
    std::string diagonal;       // names the line y = x, where perfect answers lie; empty: none
    bool wholeX = false, wholeY = false;  // labelled as whole numbers
};

struct ScenarioFigures {
    std::string setting;
    int participants = 0;
    int trials = 0;
    std::vector<Figure> figures;
};

// One entry per scenario in the order first met, each with its figures: the belief in the actual
// disease against its posterior given the tests seen, at every commit that named it; calibration
// of the last commits; score, tests ordered, simulated and real time over the episodes of every
// participant.
std::vector<ScenarioFigures> scenarioFigures(const StudyRecord& record);

}  // namespace orvex::report
