// Values that belong to one episode (one patient): reset when the next patient is presented.
#pragma once

#include <cstdint>
#include <string>

#include "core/convert.h"

namespace orvex {

// The key of diagnosis state `state` of trial `trial` of `subject`: subject, trial "00", "_",
// state "00" ("jo03_00", "jo123_02"). State 00 is the one before the first commit.
inline std::string diagnosisStateKey(const std::string& subject, int trial, int state) {
    return subject + padded(trial, 2) + "_" + padded(state, 2);
}

struct EpisodeState {
    std::int16_t eventCounter = 0;        // events recorded in the episode
    std::int16_t testCount = 0;           // tests ordered
    std::int16_t diagnosisCount = 0;      // diagnoses committed; number of the latest state
    std::int16_t treatmentCount = 0;      // treatments prescribed
    std::int16_t introNoteCount = 0;      // notes taken from the description
    std::int16_t reasoningNoteCount = 0;  // notes typed as comments
    std::int16_t removedNoteCount = 0;    // notes removed
    bool patientSaved = false;            // "Saved", "Correct Treatment", "Diagnosed Right"
    // Where the episode stands in its own time: the ticks of its timers that have acted on it.
    std::int32_t clockTicks = 0;
    std::int32_t healthSteps = 0;
    std::int32_t monitorSteps = 0;
    std::string diagnosisStateId;  // diagnosis state in force, sent with every event
    // Under way from the reset at its start until it is ended; an episode is ended only once.
    bool running = false;
    // Real (minutes:seconds) and simulated (hours:minutes) length, set when the episode ends.
    std::string actualTimeText;
    std::string simTimeText;
};

}  // namespace orvex
