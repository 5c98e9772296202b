// The experiment record: trial rows and the event log.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modPatient.h"
#include "scoring/feedback_texts.h"
#include "simulation/modClock.h"
#include "simulation/modHealth.h"

namespace orvex {

class modAppRecord {
public:
    // The trial row takes the patient and the end health; the feedback it stores is handed to it
    // as the panel shows it. Every event carries the clock's minutes.
    modAppRecord(Run& run, Screens& screens, const modPatient& patient, const modHealth& health,
                 const modClock& clock)
        : run_(run), screens_(screens), patient_(patient), health_(health), clock_(clock) {}

    // Adds the dataEvents row of one participant action and returns its EventID, the key of the
    // caller's detail row. The only writer of dataEvents.
    std::string recordEvent(const std::string& action, std::int16_t actionNum,
                            const std::string& input, bool output);

    // The scenario content the run loaded: its checksum, which every trial records, and its
    // files in dataScenarioContent unless a trial on the same content stored them already.
    void recordScenarioContent();

    // The dataTrial row of the current episode: added when it starts, completed when it ends.
    void recordTrialStart();
    // The comparison texts are the feedback panel's of the episode just ended.
    void recordTrialEnd(const FeedbackTexts& feedback);

private:
    // The dataConditions row of the trial starting: the options as the screen holds them now.
    std::vector<std::pair<std::string, db::Value>> trialConditions();

    Run& run_;
    Screens& screens_;
    const modPatient& patient_;
    const modHealth& health_;
    const modClock& clock_;
};

}  // namespace orvex
