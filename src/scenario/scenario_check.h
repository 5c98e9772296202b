// The check of a scenario's loaded tables: whether they can drive the screen and the draws. Plain
// functions over the loaded rows, so the program's start-up and the researcher's tools judge a
// scenario alike; the caller decides how to show what they find.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/scenario_files.h"
#include "scenario/scenario_tables.h"

namespace orvex {

struct ScenarioVerdict {
    std::string fault;    // the first fault that stops the scenario; empty when sound
    std::string warning;  // what is worth telling but does not stop it; empty when none
};

// `setting` is the scenario's name, `settingIndex` its position among the sorted settings, which
// selects its base-rate row; `symptomRows` are the scenario's disease-symptom rows.
ScenarioVerdict checkScenarioTables(const std::string& setting, int settingIndex,
                                    const std::vector<BaseRateRow>& baseRateRows,
                                    const std::vector<SymptomRow>& symptomRows);

// The term lists in force for a participant: drawn from the vocabulary, or restored from the
// participant's stored orders.
struct TermListCounts {
    std::string setting;
    std::string subject;
    bool restored = false;
    int diseaseNames = 0;  // names in the disease list
    int diseases = 0;      // diseases of the base-rate row
    int symptomNames = 0;  // names in the symptom list
    int symptomRows = 0;   // rows of the disease-symptom table
};

// The fault when the lists do not name every disease and symptom position, or name more diseases
// than the setting has; empty when they do.
std::string termListFault(const TermListCounts& counts);

// The fault when a term that a participant's orders would store holds a comma: the stored orders
// are comma-separated, so it would come back as two names. Empty when none does.
std::string termCommaFault(const std::string& setting, const std::vector<std::string>& diseaseTerms,
                           const std::vector<std::string>& symptomTerms);

// What is wrong with a stored text, as a phrase that follows the cell's place ("holds a NUL byte
// at byte 3"); empty for well-formed UTF-8 without NUL bytes. Texts go on screen and back into
// the record as they are, so a text of neither kind is refused, never mended.
std::string storedTextFault(std::string_view text);

// Every text cell of the scenario tables that storedTextFault refuses, each naming its table,
// row (or file line) and column. Empty when every text is sound.
std::vector<std::string> scenarioTextFaults(const db::ScenarioContent& content);

// The fault when a term the participant would see is empty (or blanks only) or comes twice in
// its list: a name given twice makes two positions that cannot be told apart on screen or in
// the record. The terms are those of the lists in stored order, before they are dealt. Empty
// when every term is sound.
std::string termNameFault(const std::string& setting, const std::vector<std::string>& diseaseTerms,
                          const std::vector<std::string>& symptomTerms);

// The largest test length: a whole simulated day.
inline constexpr double maxTestMinutes = 1440;

// The fault when a test length of the profile (the rows of tblTests whose Setting is `profile`,
// in table order) is not a finite number of minutes from 0 to maxTestMinutes. Empty when all are.
std::string testLengthFault(const std::string& profile, const std::vector<db::Value>& lengths);

// A treatment of a setting as tblTreatments holds it: its name (Type) and the chances to help
// (D1+ ..) and to hurt (D1- ..) the setting's diseases, one cell per disease position; a cell is
// none when the table has no such column.
struct TreatmentCells {
    db::Value name;
    std::vector<StoredCell> help, hurt;
};

// The first treatment of the setting whose name is empty or taken by an earlier one (the
// participant chooses by name), or whose chance for one of the setting's diseases is not a
// whole percentage from 0 to 100. Empty when every treatment is sound.
std::string treatmentTableFault(const std::string& setting,
                                const std::vector<TreatmentCells>& treatments);

// A patient's stored numbers, as tblPatients holds them.
struct PatientNumbers {
    std::string name;
    db::Value age, height, weight, health;
};

// The first patient who cannot be shown: an empty name (or blanks only), a Health that is not a
// whole number from 0 to 100, or an Age, Height or Weight that does not fit the patient record.
// Empty when every patient is sound.
std::string patientTableFault(const std::string& setting,
                              const std::vector<PatientNumbers>& patients);

}  // namespace orvex
