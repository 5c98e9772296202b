/*
 * Keeps an episode's simulated time and ends the episode when that time is up. Each timer tick
 * advances two counts, the 12-hour dial and the elapsed minutes, and then redraws the dial.
 * startClock sets the dial and the length but leaves the elapsed count alone; the patient cycle
 * resets that separately.
 */
#include "simulation/modClock.h"

#include "core/convert.h"
#include "run/outcomes.h"
#include "screens/main_groups.h"

namespace orvex {

std::string modClock::formatClock(std::int16_t hour, std::int16_t minute) {
    int h = hour % 12;
    if (h == 0) h = 12;
    return padded(h, 2) + ":" + padded(minute, 2);
}

void modClock::startClock(std::int16_t& startHour, std::int16_t& startMinute, std::int16_t rate,
                          std::int16_t length) {
    totalHours = static_cast<std::int16_t>(rate * length);
    if (startHour == 0) startHour = 12;
    clockHour = startHour;
    clockMinute = startMinute;
    totalMinutes = totalHours * 60.0;
    // Whole simulated minutes between two marks of the monitor's time axis.
    const int step = static_cast<int>(totalMinutes / 8);
    // Starting at 9:00 with 4 simulated hours, the step is 30 minutes and the seven labels run
    // from 9:30 to 12:30; the start and the end get none.
    int t = startHour * 60 + startMinute;
    for (auto& label : healthMonitor(screens_).lblX) {
        t += step;
        label.setCaption(
            formatClock(static_cast<std::int16_t>(t / 60), static_cast<std::int16_t>(t % 60)));
    }
    realStartMs = run_.host.tickCount();
}

std::string modClock::tickClock() {
    ++elapsedMinutes;
    if (++clockMinute == 60) {
        clockMinute = 0;
        ++clockHour;
    }
    // The dial runs from 12:59 to 1:00, with no hour 0 or 13.
    if (clockHour > 12) clockHour = 1;
    // Once the episode has ended, the final tick of its end reaches this point without ending
    // it a second time.
    if (elapsedMinutes == totalMinutes && run_.episode.running) {
        const StatusDisplay status = statusDisplay(screens_);
        // Both timers stop first, so no further tick arrives while the outcome is set and
        // announced.
        status.tmrClock.setEnabled(false);
        status.tmrHealth.setEnabled(false);
        showClock();
        patient_.setOutcome(outcome::timeEnd);
        run_.host.message("Time End", "Results");
        ending_.endPatient();
    }
    return formatClock(clockHour, clockMinute);
}

void modClock::tmrClock_Timer() {
    tickClock();
    showClock();
}

void modClock::showClock() {
    statusDisplay(screens_).lblClock.setCaption(formatClock(clockHour, clockMinute));
}

}  // namespace orvex
