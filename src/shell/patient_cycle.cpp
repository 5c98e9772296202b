#include "shell/patient_cycle.h"

#include "shell/app.h"

namespace orvex {

// Not built yet: the episode loop.
void PatientCycle::startNextPatient() {}

}  // namespace orvex
