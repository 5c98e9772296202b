// The patient cycle: starts and ends every episode.
#pragma once

namespace orvex {

class App;

class PatientCycle {
public:
    explicit PatientCycle(App& app) : app_(app) {}

    void startNextPatient();

private:
    App& app_;
};

}  // namespace orvex
