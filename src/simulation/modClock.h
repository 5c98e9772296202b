// The simulated clock of an episode: a 12-hour dial time advanced one minute per tick of the
// main window's clock timer, the simulated length of the episode and the real time it started.
#pragma once

#include <cstdint>
#include <string>

namespace orvex {

class App;

class modClock {
public:
    explicit modClock(App& app) : app_(app) {}

    // The longest episode the 16-bit minute count of the clock can hold, in simulated hours.
    static constexpr int maxTotalHours = 546;

    std::int16_t clockHour = 1;        // 1..12
    std::int16_t clockMinute = 0;      // 0..59
    std::int32_t elapsedMinutes = 0;   // one per tick in the current episode
    std::int16_t totalHours = 0;       // simulated length of an episode
    double totalMinutes = 0;
    std::uint32_t realStartMs = 0;     // tick counter when the clock was last started

    std::int16_t elapsedHours() const { return static_cast<std::int16_t>(elapsedMinutes / 60); }

    // Sets the clock to the start time (an hour of 0 becomes 12, also in the caller's variable),
    // the length to rate x length hours, and writes the seven time labels of the monitor.
    void startClock(std::int16_t& startHour, std::int16_t& startMinute, std::int16_t rate,
                    std::int16_t length);
    // One simulated minute; ends the episode by "Time End" when its time is up.
    std::string tickClock();
    static std::string formatClock(std::int16_t hour, std::int16_t minute);

    // The clock timer's tick: the clock, then the monitor's hourly step, then the running test.
    void tmrClock_Timer();

private:
    App& app_;
};

}  // namespace orvex
