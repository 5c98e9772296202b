// Scripted participants playing whole experiments headless, on the program's own screens and
// modules, with simulated time running as fast as the machine allows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "database/app_folder.h"
#include "database/backend.h"
#include "lab/arguments.h"
#include "lab/lab.h"
#include "lab/progress.h"

namespace orvex::lab {

extern const char* const simulateHelp;

struct SimulationPlan {
    std::string setting;
    int participants = 1;
    int episodes = 1;
    std::string strategy = "random";  // "random" or "bayes"
    std::uint64_t seed = 1;
};

struct SimulationResult {
    int episodes = 0;
    std::map<std::string, int> endings;
    double meanScoreChange = 0;
};

// The seed of participant p's generator (from 0) in a plan seeded `seed`: what the trials of
// that participant record, and what a replay seeds the generator with.
std::uint64_t participantSeed(std::uint64_t seed, int p);

// Plays the plan on the database `backend` serves; `folder` supplies the patient files.
// `progress`, when given, shows the episodes played. Throws LabError when a SIGINT or SIGTERM
// caught meanwhile asks the run to stop (simulateCommand catches them).
SimulationResult simulate(db::Backend& backend, const db::AppFolder& folder,
                          const SimulationPlan& plan, Progress* progress);

int simulateCommand(Console& console, const db::AppFolder& folder, const Arguments& args);

}  // namespace orvex::lab
