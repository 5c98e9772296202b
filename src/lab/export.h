// The recorded tables as CSV files with their codebook, read in one transaction so that the
// files agree with each other, streamed row by row so that a large study needs little memory.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "database/backend.h"
#include "lab/datapackage.h"
#include "lab/output_folder.h"
#include "lab/progress.h"

namespace orvex::lab {

struct ExportChoice {
    std::vector<std::string> subjects;  // matched without letter case, as the login matches
    std::vector<std::string> settings;
    // Text cells, and the base64 of bytes, that a spreadsheet would take for a formula are
    // written as spreadsheetText gives them; otherwise every cell is the stored value exactly.
    bool forSpreadsheet = false;
    // Every row whose Subject is a participant marked as a pilot (SubjectPilots, matched
    // without letter case) is left out of every table; rows recorded without a participant
    // stay, as the scenario contents do.
    bool withoutPilots = false;
};

// The condition on dataTrial, aliased t, that picks the chosen trials (without the pilots' when
// so chosen); every name a bound value. Empty when every trial is chosen.
struct TrialFilter {
    std::string sql;
    std::vector<db::Value> params;
};
TrialFilter chosenTrials(const ExportChoice& choice);

struct ExportCount {
    std::string table;
    long long rows = 0;
};

// Writes one file per recorded table, codebook.csv and datapackage.json (lab/datapackage.h)
// into `target`, which must not exist;
// a failed export leaves no folder, and so does one whose choice of participants or scenarios
// matches no row (a LabError naming the choice). `progress`, when given, shows the rows written.
// With `tidy`, the analysis-ready files of lab/tidy.h are written beside them, from the same
// transaction, and described in the same package.
std::vector<ExportCount> exportRecorded(db::Backend& backend, const std::filesystem::path& target,
                                        const ExportChoice& choice, Progress* progress,
                                        Sharing sharing = Sharing::owner, bool tidy = false);

// Every field of the recorded tables, with its cell format under --for-spreadsheet, and, for an
// export made without pilots, a last row saying so.
void writeCodebook(std::ostream& out, const ExportNotes& notes = {});

}  // namespace orvex::lab
