#include "scenario/modPatient.h"

#include "shell/app.h"

namespace orvex {

// Not built yet: the scenario model.
void modPatient::loadPatients() {}

}  // namespace orvex
