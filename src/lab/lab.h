// orvex-lab, the researcher's tool: its commands as one function over the arguments, so tests
// run them as the terminal does.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "database/app_folder.h"
#include "lab/progress.h"

namespace orvex::lab {

enum Exit { exitSuccess = 0, exitFinding = 1, exitUsage = 2 };

struct Console {
    std::ostream& out;
    std::ostream& err;
    bool terminal = false;    // the error stream is a terminal: progress lines are shown
    Progress::Clock clock{};  // the progress lines' clock; the steady clock unless a test gives one
};

// `args` without the program name; `folder` is the study's application folder.
int runLab(const std::vector<std::string>& args, const db::AppFolder& folder, Console console);

}  // namespace orvex::lab
