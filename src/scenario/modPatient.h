// The patients of the scenario and their random disease and symptom draws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modDisease.h"

namespace orvex {

struct PatientRecord {
    std::string name;
    std::int16_t age = 0;
    bool male = false;
    std::int16_t height = 0;  // inches
    std::int16_t weight = 0;  // pounds
    std::int16_t health = 0;  // health at the start of an episode, whole points
    std::string intro;        // description file name; empty when none
    std::string picture;      // picture file name
    std::string disease;      // disease drawn at the latest presentation
    std::int16_t bestTreatmentIndex = 0;
    std::string diagnosis = "None";
    std::string status = "Untreated";
};

struct SymptomEntry {
    std::string name;
    std::int16_t index = 0;
    bool present = false;
    std::string state;  // "Present" or "Absent"
};

class modPatient {
public:
    modPatient(Run& run, Screens& screens, modDisease& disease)
        : run_(run), screens_(screens), disease_(disease) {}

    std::vector<PatientRecord> patients;
    std::int16_t patientCount = 0;
    std::int16_t patientsPresented = 0;
    std::int16_t currentPatient = 0;
    std::int16_t currentDisease = 0;
    std::vector<SymptomEntry> patientSymptoms;
    std::int16_t symptomPattern = 0;

    void loadPatients();
    void presentNextPatient();
    void drawDisease();
    void drawSymptoms();
    std::string symptomPatternText() const;
    static std::string radixText(double value, int base);
    std::string readPatientText(const std::string& fileName) const;
    // The file of that name in Patients/; empty for a name that would lead out of the folder.
    std::filesystem::path patientFile(const std::string& fileName) const;

    // The patient on screen.
    PatientRecord& current() { return patients.at(currentPatient); }
    const PatientRecord& current() const { return patients.at(currentPatient); }

    // The one way an episode's outcome is set: the patient's status and, for the outcomes that
    // save the patient, the episode's patientSaved.
    void setOutcome(std::string_view status);

private:
    Run& run_;
    Screens& screens_;
    modDisease& disease_;
};

}  // namespace orvex
