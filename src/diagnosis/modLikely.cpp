#include "diagnosis/modLikely.h"

#include "shell/app.h"

namespace orvex {

// Not built yet: the scenario model.
void modLikely::computePosteriorTable() {}

}  // namespace orvex
