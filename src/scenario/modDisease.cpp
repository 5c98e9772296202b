#include "scenario/modDisease.h"

#include "shell/app.h"

namespace orvex {

// Not built yet: the scenario model.
void modDisease::loadBaseRates() {}
void modDisease::loadDiseaseSymptomTable() {}
void modDisease::loadVocabulary() {}
void modDisease::restoreTermOrders() {}

}  // namespace orvex
