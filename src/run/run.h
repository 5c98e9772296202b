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

// What every trial of a run records beside its options: who plays, on which computer, from which
// seed of the generator and on which scenario content.
struct RunConditions {
    std::string source = "participant";  // or the strategy of a scripted participant
    std::uint64_t seed = 0;              // the generator's, as the run began
    std::string station;                 // the computer's host name
    std::string scenarioChecksum;        // of the scenario content loaded at start-up
    std::string participant;             // the name as the participant registered it
};

struct Run {
    Run(ui::Host& host, db::Database& database, Random& random, db::AppFolder folder)
        : host(host), database(database), random(random), folder(std::move(folder)) {
        conditions.seed = random.seedValue();
        conditions.station = host.stationName();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    ui::Host& host;
    db::Database& database;
    Random& random;
    const db::AppFolder folder;

    std::string currentSubject;      // login name without leading and trailing blanks
    std::string currentSetting;      // scenario chosen at login
    std::int16_t settingIndex = -1;  // its position in the sorted scenario list
    std::string testLengthSetting;   // the scenario's test-duration profile (rows of tblTests)
    std::int16_t trialNumber = 0;    // number of the current episode of this participant
    std::int32_t currentScore = 0;   // the running score
    double lastPenalty = 0;          // belief penalty of the episode last scored
    EpisodeState episode;            // per-episode counters and flags
    RunConditions conditions;
};

}  // namespace orvex
