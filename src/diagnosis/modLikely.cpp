#include "diagnosis/modLikely.h"

#include "shell/app.h"

namespace orvex {

// Not built yet: the scenario model.
std::vector<bool> modLikely::patternToSymptoms(std::int64_t, int) { return {}; }
void modLikely::computePosteriorTable() {}

}  // namespace orvex
