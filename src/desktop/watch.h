// Watching a recorded session: `orvex --replay NAME [--setting NAME] [--trial N] [--speed X]`
// plays the session on the program's own screens at the chosen speed, with the simulated clock
// and health moving as they did. It plays in a temporary database rebuilt from the record, so
// nothing is written to the study. The final screen stays for two seconds at speed 1 (a tenth
// of that at speed 10), so its result can be read; the viewer closing a window ends the watch
// at once, with status 0.
#pragma once

#include <string>
#include <vector>

#include "database/app_folder.h"

namespace orvex::desktop {

// The words after the program name, `--replay` first. Returns the exit status; a problem with
// the words or the record is printed on standard error and returns 1.
int watchSession(const db::AppFolder& folder, const std::vector<std::string>& words);

}  // namespace orvex::desktop
