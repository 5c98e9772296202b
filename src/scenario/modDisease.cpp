#include "scenario/modDisease.h"

#include "shell/app.h"

namespace orvex {

// Not built yet: the scenario model.
void modDisease::loadBaseRates() {}
void modDisease::loadDiseaseSymptomTable() {}
void modDisease::loadVocabulary() {}
void modDisease::restoreTermOrders() {}
void modDisease::shuffleTerms(std::vector<std::string>&, int) {}
void modDisease::recordTermOrders() {}
std::int16_t modDisease::splitTermList(const std::string&, std::vector<std::string>&) { return 0; }
const BaseRateRow& modDisease::currentBaseRates() const { return baseRateRows.at(app_.settingIndex); }
std::string modDisease::baseRatesText() const { return {}; }
std::string modDisease::symptomDiseaseText() { return {}; }
std::string modDisease::symptomDiseaseSummary() const { return {}; }
void modDisease::showScenarioTables() {}

}  // namespace orvex
