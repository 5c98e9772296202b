// The patients of the scenario and their random disease and symptom draws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "database/value.h"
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

// A patient's numbers as stored, before they are narrowed into the record, so that the scenario
// check judges what the table holds.
struct StoredPatientNumbers {
    db::Value age, height, weight, health;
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
    // The description of the patient on the card, as read from the patient's text file (empty
    // when the patient has none), so the previous patient's text never shows.
    std::string introText;
    std::vector<StoredPatientNumbers> storedNumbers;  // one per patient, in table order
    std::int16_t patientCount = 0;
    std::int16_t patientsPresented = 0;
    std::int16_t currentPatient = 0;
    std::int16_t currentDisease = 0;
    std::vector<SymptomEntry> patientSymptoms;
    std::int16_t symptomPattern = 0;

    void loadPatients();
    // Stops the program with one "Scenario data error" when a patient's stored numbers cannot
    // drive an episode; runs at the scenario load, before any patient is presented.
    void checkPatients();
    void presentNextPatient();
    void drawDisease();
    void drawSymptoms();
    std::string symptomPatternText() const;
    static std::string radixText(double value, int base);
    std::string readPatientText(const std::string& fileName) const;
    // The file of that name in Patients/; empty for a name that would lead out of the folder.
    std::filesystem::path patientFile(const std::string& fileName) const;

    // The patient on screen. A scenario without patients runs episodes with tests only; they
    // work on a record of no one (PatientID 0), so that the outcome, the drawn disease and the
    // diagnosis are kept and recorded as for any patient.
    PatientRecord& current() { return patients.empty() ? noPatient_ : patients.at(currentPatient); }
    const PatientRecord& current() const {
        return patients.empty() ? noPatient_ : patients.at(currentPatient);
    }
    bool hasPatient() const { return !patients.empty(); }

    // The one way an episode's outcome is set: the patient's status and, for the outcomes that
    // save the patient, the episode's patientSaved.
    void setOutcome(std::string_view status);

private:
    // The one place the current patient reaches the patient card.
    void showPatientCard();

    Run& run_;
    Screens& screens_;
    modDisease& disease_;
    PatientRecord noPatient_;
};

}  // namespace orvex
