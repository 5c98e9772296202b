// Vocabulary and term orders, base rates and the disease-symptom table of the current scenario.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex {

class App;

struct BaseRateRow {
    std::string setting;
    std::int16_t count = 0;
    std::vector<std::int16_t> rates;  // rates[d] from field "D" & (d + 1), whole percent
};

struct SymptomRow {
    bool initVisible = false;
    std::int16_t count = 0;
    std::vector<std::int16_t> probabilities;  // probabilities[d] from field "D" & (d + 1)
};

class modDisease {
public:
    explicit modDisease(App& app) : app_(app) {}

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
    void restoreTermOrders();
    void shuffleTerms(std::vector<std::string>& list, int count);
    void recordTermOrders();
    static std::int16_t splitTermList(const std::string& text, std::vector<std::string>& list);

    void loadBaseRates();
    void loadDiseaseSymptomTable();
    // The base-rate row of the current setting: the row at settingIndex.
    const BaseRateRow& currentBaseRates() const;

    std::string baseRatesText() const;
    std::string symptomDiseaseText();
    std::string symptomDiseaseSummary() const;
    void showScenarioTables();

private:
    App& app_;
};

}  // namespace orvex
