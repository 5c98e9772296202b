// The experiment record: trial rows and the event log.
#pragma once

#include <cstdint>
#include <string>

#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modPatient.h"
#include "simulation/modHealth.h"

namespace orvex {

class modAppRecord {
public:
    // The trial row takes the patient and the end health; the feedback it stores is the main
    // screen's as the episode's end left it.
    modAppRecord(Run& run, Screens& screens, const modPatient& patient, const modHealth& health)
        : run_(run), screens_(screens), patient_(patient), health_(health) {}

    // Adds the dataEvents row of one participant action and returns its EventID, the key of the
    // caller's detail row. The only writer of dataEvents.
    std::string recordEvent(const std::string& action, std::int16_t actionNum,
                            const std::string& input, bool output);

    // The dataTrial row of the current episode: added when it starts, completed when it ends.
    void recordTrialStart();
    void recordTrialEnd();

private:
    Run& run_;
    Screens& screens_;
    const modPatient& patient_;
    const modHealth& health_;
};

}  // namespace orvex
