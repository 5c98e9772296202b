// A study's scenario as plain rows, read from the database or from a folder of CSV files, and the
// check of it: the one the program runs at start-up for the chosen scenario, run for every
// scenario, with what the files add (types, ranges, Count columns, patient files).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "database/backend.h"
#include "database/scenario_files.h"
#include "database/table_description.h"
#include "scenario/scenario_tables.h"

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

// The base-rate rows of the content sorted by Setting, as the program loads them; the program
// takes the row at the place of the chosen scenario in the sorted scenario list.
std::vector<BaseRateRow> sortedBaseRates(const ScenarioContent& content);
// The settings of tblAppDefault in the order of the program's scenario list.
std::vector<std::string> sortedSettings(const ScenarioContent& content);
// The disease-symptom rows of `setting` in stored order.
std::vector<SymptomRow> symptomRowsOf(const ScenarioContent& content, const std::string& setting);

// The tables a participant of `setting` worked with: the base-rate row the program takes for it
// and its disease-symptom rows. None when the content has no such scenario, or no base-rate row
// at its place.
struct SettingTables {
    BaseRateRow base;
    std::vector<SymptomRow> rows;
};
std::optional<SettingTables> settingTables(const ScenarioContent& content,
                                           const std::string& setting);

// A stored term order (SubjectSettings.DiseaseOrder, TestOrder) as its names.
std::vector<std::string> splitOrder(const std::string& text);

}  // namespace orvex::lab
