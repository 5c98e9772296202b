#include "scenario/modPatient.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "database/table_use.h"
#include "run/outcomes.h"
#include "scenario/scenario_check.h"
#include "screens/frmOptions.h"
#include "screens/main_groups.h"

namespace orvex {

namespace {
// Draws of a random untreated patient before the presentation takes one of those left.
constexpr int patientDrawLimit = 50;
// The health shown in an episode without a patient; it does not drift (modHealth).
constexpr std::int16_t noPatientHealth = 100;
}  // namespace

void modPatient::loadPatients() {
    {
        db::TableUse rs(run_.database, "tblPatients", true, "Loading patients");
        patients.clear();
        storedNumbers.clear();
        for (; !rs->eof(); rs->moveNext()) {
            PatientRecord patient;
            StoredPatientNumbers stored{rs->field("Age"), rs->field("Height"), rs->field("Weight"),
                                        rs->field("Health")};
            patient.name = rs->field("Name").text();
            patient.age = static_cast<std::int16_t>(stored.age.integer());
            patient.male = rs->field("Male?").boolean();
            patient.height = static_cast<std::int16_t>(stored.height.integer());
            patient.weight = static_cast<std::int16_t>(stored.weight.integer());
            patient.health = static_cast<std::int16_t>(stored.health.integer());
            patient.intro = rs->field("Intro").text();
            patient.picture = rs->field("Picture").text();
            patients.push_back(std::move(patient));
            storedNumbers.push_back(std::move(stored));
        }
        patientCount = static_cast<std::int16_t>(patients.size());
    }
    patientsPresented = 0;

    // Names are matched without letter case, as the login matches them.
    db::TableUse rs(run_.database,
                    "SELECT [Subject], [Trial], [Score] FROM [dataTrial] "
                    "WHERE casefold([Subject]) = casefold(?) ORDER BY [Trial] DESC",
                    true, "Load Trial and Score", {run_.currentSubject});
    if (!rs->eof()) {
        run_.trialNumber = static_cast<std::int16_t>(rs->field("Trial").integer());
        // The score goes on where the last episode left it, which the options screen shows.
        const std::string score = rs->field("Score").text();
        run_.currentScore = frmOptions::scoreNumber(score);
        screens_.options().carryScore(score);
    } else {
        run_.trialNumber = 0;
        run_.currentScore = 0;
    }
}

void modPatient::checkPatients() {
    std::vector<PatientNumbers> numbers;
    for (std::size_t i = 0; i < patients.size(); ++i) {
        const StoredPatientNumbers& stored = storedNumbers.at(i);
        numbers.push_back(
            {patients[i].name, stored.age, stored.height, stored.weight, stored.health});
    }
    const std::string fault = patientTableFault(run_.currentSetting, numbers);
    if (!fault.empty()) modDisease::stopForScenario(run_, fault);
}

void modPatient::presentNextPatient() {
    if (patientCount == 0) {
        run_.host.message("conduct tests only", "No patient information available");
        noPatient_ = PatientRecord{};
        noPatient_.health = noPatientHealth;
        noPatient_.status = outcome::underSurveillance;
        currentPatient = -1;
    } else {
        if (patientsPresented >= patientCount) {
            if (!screens_.options().chkCycle.checked() &&
                !run_.host.askYesNo(
                    "Please alert moderator to click Yes to cycle again or No to quit",
                    "All Patients Diagnosed"))
                run_.host.endProgram();
            for (PatientRecord& patient : patients) patient.status = outcome::untreated;
            patientsPresented = 0;
        }

        const std::int16_t previous = currentPatient;
        bool found = false;
        for (int draw = 0; draw < patientDrawLimit && !found; ++draw) {
            currentPatient = static_cast<std::int16_t>(run_.random.uniform() * patientCount);
            found = patients[currentPatient].status == outcome::untreated;
        }
        if (!found) {
            // Many patients with few left untreated miss fifty times quite often (28% with one
            // of 40 left); the cycle then takes one of those left, so it goes on as it should.
            std::vector<std::int16_t> untreated;
            for (std::size_t i = 0; i < patients.size(); ++i)
                if (patients[i].status == outcome::untreated)
                    untreated.push_back(static_cast<std::int16_t>(i));
            if (untreated.empty()) {
                // Statuses out of step with the cycle's count: the previous patient stays on
                // screen and is the one recorded, and the episode still gets a trial number of
                // its own, so its row never completes or overwrites an earlier episode's.
                run_.host.message("Could not retrieve patient info");
                currentPatient = previous;
                ++run_.trialNumber;
                return;
            }
            currentPatient =
                untreated[static_cast<std::size_t>(run_.random.uniform() * untreated.size())];
        }

        PatientRecord& patient = current();
        ++patientsPresented;
        patient.status = outcome::underSurveillance;
        introText = patient.intro.empty() ? std::string() : readPatientText(patient.intro);
        showPatientCard();
    }

    drawDisease();
    drawSymptoms();
    // The patient's treatment set-up (findBestTreatment) comes here.
    ++run_.trialNumber;
}

void modPatient::showPatientCard() {
    const PatientRecord& patient = current();
    const PatientCard card = patientCard(screens_);
    card.lblPatientName.setCaption(patient.name);
    card.lblAge.setCaption(std::to_string(patient.age));
    card.lblGender.setCaption(patient.male ? "Male" : "Female");
    card.lblHeight.setCaption(std::to_string(patient.height / 12) + "'" +
                              std::to_string(patient.height % 12) + "\"");
    card.lblWeight.setCaption(std::to_string(patient.weight) + " lbs");
    card.txtIntro.setText(introText);
    card.imgPatient.setPicture(patientFile(patient.picture).string());
}

void modPatient::drawDisease() {
    const BaseRateRow& base = disease_.currentBaseRates();
    int r = 1 + static_cast<int>(run_.random.uniform() * 100);
    int sum = 0;
    for (int d = 0; d < base.count; ++d) {
        sum += base.rates[d];
        if (sum >= r) {
            currentDisease = static_cast<std::int16_t>(d);
            break;
        }
    }
    // Rates adding up to less than r leave the previous patient's disease in place.
    current().disease = disease_.diseaseNames.at(currentDisease);
}

void modPatient::drawSymptoms() {
    modDisease& disease = disease_;
    const int rows = disease.symptomRowCount;
    disease.coverSymptomRows();
    patientSymptoms.assign(disease.symptomCount, SymptomEntry{});
    symptomPattern = 0;
    for (int s = 0; s < rows; ++s) {
        int r = static_cast<int>(run_.random.uniform() * 100);
        SymptomEntry& entry = patientSymptoms[s];
        entry.name = disease.symptomNames.at(s);
        entry.index = static_cast<std::int16_t>(s);
        entry.present = r < disease.symptomRows[s].probabilities.at(currentDisease);
        entry.state = entry.present ? "Present" : "Absent";
        // The first symptom row is the highest bit of the pattern.
        if (entry.present)
            symptomPattern = static_cast<std::int16_t>(symptomPattern + (1 << (rows - 1 - s)));
    }
}

std::string modPatient::symptomPatternText() const {
    std::string text = radixText(symptomPattern, 2);
    std::size_t width = static_cast<std::size_t>(std::max<int>(disease_.symptomCount, 0));
    return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

std::string modPatient::radixText(double value, int base) {
    if (base < 2 || base > 36) return {};
    // Only whole numbers from 0 up have digits here; the patterns never go below 0.
    double rounded = std::trunc(value + 0.5);
    if (!(rounded >= 0)) return {};
    static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto n = static_cast<std::uint64_t>(rounded);
    std::string text;
    while (n >= static_cast<std::uint64_t>(base)) {
        text.insert(text.begin(), digits[n % base]);
        n /= base;
    }
    text.insert(text.begin(), digits[n]);
    return text;
}

std::string modPatient::readPatientText(const std::string& fileName) const {
    // A missing or unreadable file gives an empty description; the episode goes on.
    std::string text, line;
    std::filesystem::path path = patientFile(fileName);
    if (path.empty()) return text;
    std::ifstream file(path, std::ios::binary);
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line + "\r\n";
    }
    return text;
}

std::filesystem::path modPatient::patientFile(const std::string& fileName) const {
    return db::patientFileIn(run_.folder.patientsFolder(), fileName);
}

void modPatient::setOutcome(std::string_view status) {
    current().status = std::string(status);
    if (outcome::savesPatient(status)) run_.episode.patientSaved = true;
}

}  // namespace orvex
