#include "scenario/scenario_check.h"

#include "scenario/modDisease.h"

namespace orvex {

namespace {
std::string settingText(const std::string& setting) { return "setting \"" + setting + "\""; }
}  // namespace

ScenarioVerdict checkScenarioTables(const std::string& settingName, int settingIndex,
                                    const std::vector<BaseRateRow>& baseRateRows,
                                    const std::vector<SymptomRow>& symptomRows) {
    const std::string setting = settingText(settingName);
    ScenarioVerdict verdict;
    auto fault = [&verdict](std::string text) {
        verdict.fault = std::move(text);
        return verdict;
    };

    if (settingIndex < 0 || settingIndex >= static_cast<int>(baseRateRows.size()))
        return fault("tblBaseRates has no row for " + setting + " (position " +
                     std::to_string(settingIndex + 1) + " of the sorted settings).");

    const BaseRateRow& base = baseRateRows[settingIndex];
    if (base.count < 1 || base.count > modDisease::maxDiseases)
        return fault("tblBaseRates gives " + setting + " " + std::to_string(base.count) +
                     " diseases (Count); from 1 to " + std::to_string(modDisease::maxDiseases) +
                     " are possible.");
    int sum = 0;
    for (int d = 0; d < base.count; ++d) {
        int rate = base.rates[d];
        if (rate < 0 || rate > 100)
            return fault("tblBaseRates gives " + setting + " the base rate " +
                         std::to_string(rate) + " in D" + std::to_string(d + 1) +
                         "; base rates are percentages from 0 to 100.");
        sum += rate;
    }

    const int rows = static_cast<int>(symptomRows.size());
    if (rows > modDisease::maxSymptomRows)
        return fault("tblDiseaseSymptom holds " + std::to_string(rows) + " symptom rows for " +
                     setting + "; at most " + std::to_string(modDisease::maxSymptomRows) +
                     " fit the test rows of the screen.");
    for (int s = 0; s < rows; ++s) {
        const SymptomRow& row = symptomRows[s];
        std::string where = "row " + std::to_string(s + 1) + " of " + setting;
        if (row.count < base.count)
            return fault("tblDiseaseSymptom fills " + std::to_string(row.count) +
                         " disease columns (Count) in " + where + ", which has " +
                         std::to_string(base.count) + " diseases in tblBaseRates.");
        for (int d = 0; d < row.count; ++d) {
            int p = row.probabilities[d];
            if (p < 0 || p > 100)
                return fault("tblDiseaseSymptom gives the probability " + std::to_string(p) +
                             " in D" + std::to_string(d + 1) + " of " + where +
                             "; probabilities are percentages from 0 to 100.");
        }
    }

    // Uneven rates still work: some draws keep the previous disease and the posteriors are
    // taken from the rates as they stand, so the moderator is told and the run goes on.
    if (sum != 100)
        verdict.warning = "The base rates of " + setting + " in tblBaseRates add up to " +
                          std::to_string(sum) + ", not 100; they are used as they stand.";
    return verdict;
}

std::string termListFault(const TermListCounts& c) {
    const std::string setting = settingText(c.setting);
    auto stored = [&](const char* field) {
        return std::string("SubjectSettings: the stored ") + field + " of subject \"" +
               c.subject + "\" for " + setting;
    };
    if (c.diseaseNames < c.diseases)
        return c.restored
            ? stored("DiseaseOrder") + " names " + std::to_string(c.diseaseNames) +
                  " diseases; tblBaseRates gives the setting " + std::to_string(c.diseases) + "."
            : "tblVocabulary holds " + std::to_string(c.diseaseNames) + " disease terms; " +
                  setting + " has " + std::to_string(c.diseases) + " diseases in tblBaseRates.";
    if (c.symptomNames < c.symptomRows)
        return c.restored
            ? stored("TestOrder") + " names " + std::to_string(c.symptomNames) +
                  " tests; tblDiseaseSymptom holds " + std::to_string(c.symptomRows) +
                  " symptom rows for the setting."
            : "tblVocabulary holds " + std::to_string(c.symptomNames) + " symptom terms; " +
                  setting + " has " + std::to_string(c.symptomRows) +
                  " symptom rows in tblDiseaseSymptom.";
    return {};
}

}  // namespace orvex
