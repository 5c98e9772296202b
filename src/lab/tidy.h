// The analysis-ready files of an export (orvex-lab export --tidy), beside the raw ones and
// described in the same data package:
// - trials.csv: one row per trial with its conditions, numbers as numbers, Yes/No as 1 and 0,
//   times in ISO 8601, durations in seconds; the scenario's positions as columns (S1..Sn for the
//   symptom rows, D1..D4 for the diseases) with the participant's names for them beside; per
//   symptom whether present, ordered, its result and whether it had been seen; per disease the
//   final belief and the posterior given the whole pattern and given the tests seen;
// - commits.csv: one row per hypothesis of each diagnosis commit, with its belief, the
//   posterior of its disease given the tests seen at the commit and whether it is the actual
//   disease, and the commit's simulated and real time;
// - events.csv: the event log with numeric health and the seconds from the trial's start.
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "database/backend.h"
#include "database/table_description.h"
#include "lab/export.h"

namespace orvex::lab {

struct TidyFiles {
    std::vector<db::TableDescription> tables;  // trials, commits, events
    std::vector<long long> rows;               // rows written, per table
    std::deque<std::string> text;              // the names the descriptions point into
};

// Writes the three files of the chosen trials into `folder`, reading within the caller's
// transaction on `connection`. Throws LabError when a file cannot be written.
void writeTidyFiles(db::Connection& connection, const std::filesystem::path& folder,
                    const ExportChoice& choice, TidyFiles& files);

}  // namespace orvex::lab
