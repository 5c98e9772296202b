// The experiment record: trial rows and the event log.
#pragma once

#include <cstdint>
#include <string>

namespace orvex {

class App;

class modAppRecord {
public:
    explicit modAppRecord(App& app) : app_(app) {}

    // Adds the dataEvents row of one participant action and returns its EventID, the key of the
    // caller's detail row. The only writer of dataEvents.
    std::string recordEvent(const std::string& action, std::int16_t actionNum,
                            const std::string& input, bool output);

    // The dataTrial row of the current episode: added when it starts, completed when it ends.
    void recordTrialStart();
    void recordTrialEnd();

private:
    App& app_;
};

}  // namespace orvex
