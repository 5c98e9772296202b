// Vocabulary and term orders, base rates and the disease-symptom table of the current scenario.
#pragma once

namespace orvex {

class App;

class modDisease {
public:
    explicit modDisease(App& app) : app_(app) {}

    void loadBaseRates();
    void loadDiseaseSymptomTable();
    void loadVocabulary();
    void restoreTermOrders();

private:
    App& app_;
};

}  // namespace orvex
