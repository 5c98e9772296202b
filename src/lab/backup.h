// orvex-lab backup: the study (on the file or on a server) as a complete new application
// folder, which opens with orvex and orvex-lab as any folder does and goes back with copy.
#pragma once

#include "lab/arguments.h"
#include "lab/lab.h"

namespace orvex::lab {

extern const char* const backupHelp;

int backupCommand(Console& console, const db::AppFolder& folder, const Arguments& args);

}  // namespace orvex::lab
