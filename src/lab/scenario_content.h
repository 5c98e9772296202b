// A study's scenario as plain rows, read from the database or from a folder of CSV files, and the
// check of it: the one the program runs at start-up for the chosen scenario, run for every
// scenario, with what the files add (types, ranges, Count columns, patient files).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "database/backend.h"
#include "database/scenario_files.h"
#include "database/table_description.h"

namespace orvex::lab {

using db::ScenarioContent;
using db::TableRows;

struct Finding {
    bool error = true;
    std::string text;
};

// The stored term orders of the participants, judged as each participant's next login would.
struct StoredOrders {
    std::string subject, setting, diseaseOrder, testOrder;
};
std::vector<StoredOrders> readStoredOrders(db::Connection& connection);

// Every scenario of the content, judged as the program judges the scenario chosen at login, and
// the patients' description and picture files in `patientsFolder`.
std::vector<Finding> checkScenario(const ScenarioContent& content,
                                   const std::filesystem::path& patientsFolder,
                                   const std::vector<StoredOrders>& orders = {});

// The patients' description and picture files: plain names of files in `patientsFolder`.
std::vector<Finding> checkPatientFiles(const ScenarioContent& content,
                                       const std::filesystem::path& patientsFolder);

// The folder's files read by the description: every finding of form, type and range with file,
// line and column. `content` is complete only when no finding is an error.
std::vector<Finding> readScenarioFiles(const std::filesystem::path& folder,
                                       ScenarioContent& content);

void writeScenarioFiles(const ScenarioContent& content, const std::filesystem::path& folder);

// Replaces every scenario row by the content's in one transaction; recorded tables are left alone.
void replaceScenario(db::Connection& connection, const ScenarioContent& content);

bool hasErrors(const std::vector<Finding>& findings);

}  // namespace orvex::lab
