#include "scenario/modPatient.h"

#include "shell/app.h"

namespace orvex {

// Not built yet: the scenario model.
void modPatient::loadPatients() {}
void modPatient::presentNextPatient() {}
void modPatient::drawDisease() {}
void modPatient::drawSymptoms() {}
std::string modPatient::symptomPatternText() const { return {}; }
std::string modPatient::radixText(double, int) { return {}; }
std::string modPatient::readPatientText(const std::string&) const { return {}; }

}  // namespace orvex
