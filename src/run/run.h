// The state one run of the program shares between its parts: the services it works with, who
// works on which scenario, the running score and the episode under way. The shell owns it; the
// modules are handed it.
#pragma once

#include <cstdint>
#include <string>

#include "core/random.h"
#include "database/app_folder.h"
#include "database/database.h"
#include "run/episode.h"
#include "ui/host.h"

namespace orvex {

struct Run {
    Run(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder)
        : host(host), database(database), random(random), folder(std::move(folder)) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    ui::Host& host;
    db::Database& database;
    Random& random;
    const db::AppFolder folder;

    std::string currentSubject;      // login name without leading and trailing blanks
    std::string currentSetting;      // scenario chosen at login
    std::int16_t settingIndex = -1;  // its position in the sorted scenario list
    std::int16_t trialNumber = 0;    // number of the current episode of this participant
    std::int32_t currentScore = 0;   // the running score
    double lastPenalty = 0;          // belief penalty of the episode last scored
    EpisodeState episode;            // per-episode counters and flags
};

}  // namespace orvex
