// The check of a scenario's loaded tables: whether they can drive the screen and the draws. Plain
// functions over the loaded rows, so the program's start-up and the researcher's tools judge a
// scenario alike; the caller decides how to show what they find.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

// A patient's stored numbers, as tblPatients holds them.
struct PatientNumbers {
    std::string name;
    db::Value age, height, weight, health;
};

// The first patient whose numbers cannot drive an episode: a Health that is not a whole number
// from 0 to 100, or an Age, Height or Weight that does not fit the patient record. Empty when
// every patient is sound.
std::string patientTableFault(const std::string& setting,
                              const std::vector<PatientNumbers>& patients);

}  // namespace orvex
