// The session's timeline: every input that changes the run (the participant's and the
// moderator's), in the order it came, with where the run stood when it came. Beside the trial's
// conditions (its options and seed) and the kept scenario content it determines the session's
// rows, so `orvex-lab replay` can play the session again and compare.
//
// A position is the episode's clock ticks, health steps and monitor steps since it started and
// the generator's draws since it was seeded. The episode's own marks (its start and its end)
// are recorded the same way, so a replay can tell where a session first went another way.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "run/run.h"

namespace orvex {

// The texts the timeline's inputs are kept in: one "name=value" per line, with backslash,
// newline and "=" in names and values escaped, so any text comes back as it was.
std::string encodeFields(const std::vector<std::pair<std::string, std::string>>& fields);
std::vector<std::pair<std::string, std::string>> decodeFields(const std::string& text);

class Timeline {
public:
    explicit Timeline(Run& run) : run_(run) {}

    // The participant has logged in: the session takes the next number of this participant's.
    void beginSession();
    // One row of the current session; nothing before the session has begun.
    void record(const std::string& action, const std::string& input = "");

    std::int32_t session() const { return session_; }

private:
    Run& run_;
    std::int32_t session_ = 0;
    std::int32_t step_ = 0;
};

}  // namespace orvex
