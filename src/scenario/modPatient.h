// The patients of the scenario and their random disease and symptom draws.
#pragma once

namespace orvex {

class App;

class modPatient {
public:
    explicit modPatient(App& app) : app_(app) {}

    void loadPatients();

private:
    App& app_;
};

}  // namespace orvex
