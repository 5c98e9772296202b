// Vocabulary and term orders, base rates and the disease-symptom table of the current scenario.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/limits.h"
#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/scenario_check.h"
#include "scenario/scenario_tables.h"

namespace orvex {

class modDisease {
public:
    modDisease(Run& run, Screens& screens) : run_(run), screens_(screens) {}

    // The screen has four belief meters and six test rows.

    // Term lists: name of disease position d and of symptom position s.
    std::vector<std::string> diseaseNames;
    std::int16_t diseaseCount = 0;
    std::vector<std::string> symptomNames;
    std::int16_t symptomCount = 0;

    // All base-rate rows sorted by Setting; the disease-symptom rows of the current setting.
    std::vector<BaseRateRow> baseRateRows;
    std::int16_t settingCount = 0;
    std::vector<SymptomRow> symptomRows;
    std::int16_t symptomRowCount = 0;
    std::int16_t diseaseColumnCount = 0;

    void loadVocabulary();
    bool termsDrawn = false;  // this run dealt the participant's names (loadVocabulary ran)
    // The symptom list counts at least every row of the disease-symptom table.
    void coverSymptomRows() {
        if (symptomCount < symptomRowCount) symptomCount = symptomRowCount;
    }
    void restoreTermOrders();
    void shuffleTerms(std::vector<std::string>& list, int count);
    void recordTermOrders();
    // The participant's stored orders (DiseaseOrder, TestOrder) as this run's names.
    void takeStoredOrders(const std::string& diseases, const std::string& tests);
    static std::int16_t splitTermList(const std::string& text, std::vector<std::string>& list);

    void loadBaseRates();
    void loadDiseaseSymptomTable();
    // The base-rate row of the current setting: the row at settingIndex.
    const BaseRateRow& currentBaseRates() const;
    // The belief meters of the diseases as an episode starts them: each disease's base rate
    // with "Init to Base Rates", otherwise 0.
    std::vector<int> initialMeters(bool initToBaseRates) const;

    // Stops the program with one message naming the table, the setting and the fault when the
    // loaded base rates or disease-symptom table cannot drive the screen and the draws; warns
    // once when the base rates do not add up to 100. Runs after the tables are loaded, before
    // the term orders, which rely on it.
    void checkScenario();

    std::string baseRatesText() const;
    std::string symptomDiseaseText();
    std::string symptomDiseaseSummary() const;
    void showScenarioTables();

    // Shows a fault of the scenario's data in its own message and ends the program; every
    // module that loads a scenario table stops through here.
    static void stopForScenario(Run& run, const std::string& problem);

private:
    // Stops the program when the term lists do not name every disease and symptom position;
    // runs before a new assignment is recorded, so no broken assignment is ever stored.
    void checkTermLists(bool restored);

    Run& run_;
    Screens& screens_;
};

}  // namespace orvex
