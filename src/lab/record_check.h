// The check of what a study has recorded: key texts that name more than one episode. Keys are
// subject & trial & counter, so "P1" in trial 105 and "P11" in trial 5 write the same text; rows
// recorded since Subject and Trial stand beside every key are told apart by them, rows recorded
// before are not, and the researcher needs to know which.
#pragma once

#include <vector>

#include "database/backend.h"
#include "lab/scenario_content.h"

namespace orvex::lab {

// One warning per event key (EventID) and per state key (StateID, DiagnosisID) that names more
// than one episode, with the episodes it names.
std::vector<Finding> checkRecordKeys(db::Connection& connection);

}  // namespace orvex::lab
