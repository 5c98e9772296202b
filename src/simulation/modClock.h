// The simulated clock of an episode: a 12-hour dial time advanced one minute per tick of the
// main window's clock timer, the simulated length of the episode and the real time it started.
#pragma once

#include <cstdint>
#include <string>

#include "run/run.h"
#include "run/shell_access.h"
#include "scenario/modPatient.h"

namespace orvex {

class modClock {
public:
    // The clock ends an episode whose time is up through the patient cycle.
    modClock(Run& run, Screens& screens, modPatient& patient, EpisodeEnding& ending)
        : run_(run), screens_(screens), patient_(patient), ending_(ending) {}

    // The longest episode the 16-bit minute count of the clock can hold, in simulated hours.
    static constexpr int maxTotalHours = 546;

    std::int16_t clockHour = 1;       // 1..12
    std::int16_t clockMinute = 0;     // 0..59
    std::int32_t elapsedMinutes = 0;  // one per tick in the current episode
    std::int16_t totalHours = 0;      // simulated length of an episode
    double totalMinutes = 0;
    std::uint32_t realStartMs = 0;  // tick counter when the clock was last started

    std::int16_t elapsedHours() const { return static_cast<std::int16_t>(elapsedMinutes / 60); }
    // A new episode starts counting from nothing.
    void resetElapsed() { elapsedMinutes = 0; }

    // Sets the clock to the start time (an hour of 0 becomes 12, also in the caller's variable),
    // the length to rate x length hours, and writes the seven time labels of the monitor.
    void startClock(std::int16_t& startHour, std::int16_t& startMinute, std::int16_t rate,
                    std::int16_t length);
    // One simulated minute; ends the episode by "Time End" when its time is up.
    std::string tickClock();
    static std::string formatClock(std::int16_t hour, std::int16_t minute);

    // The clock's part of the clock timer's tick: one minute, shown on the dial.
    void tmrClock_Timer();
    // The one place the clock's time reaches the status panel's dial.
    void showClock();

private:
    Run& run_;
    Screens& screens_;
    modPatient& patient_;
    EpisodeEnding& ending_;
};

}  // namespace orvex
