#include "shell/options_start.h"

#include <cstdint>

#include "core/convert.h"
#include "scenario/option_limits.h"
#include "screens/frmOptions.h"
#include "screens/main_groups.h"

namespace orvex {

void OptionsStart::cmdStart_Click() {
    frmOptions& options = screens_.options();
    auto& txtTime = options.txtTime;
    const double hour = options.typedStartHour();
    const double minute = options.typedStartMinute();
    const int rate = options.simulationRate();
    const int length = options.minutesPerPatient();

    std::string refusal;
    ui::Control* culprit = nullptr;
    if (hour > 12 || minute > 59) {
        refusal = "Invalid Start Time";
        culprit = hour > 12 ? &txtTime[0] : &txtTime[1];
    } else if (rate * length > modClock::maxTotalHours) {
        // The clock counts an episode's minutes in 16 bits.
        refusal = "At " + std::to_string(rate) + " simulation hours per minute and " +
                  std::to_string(length) + " minute(s) per patient an episode would last " +
                  std::to_string(rate * length) + " simulated hours; the clock allows at most " +
                  std::to_string(modClock::maxTotalHours) + ". Lower one of the two.";
        culprit = &options.hsbLength;
    } else {
        // The score's arithmetic holds within these ranges; the running score carried into
        // the initial-score box is the score itself and always taken.
        for (const auto& number : frmOptions::numberBoxes()) {
            ui::TextBox& box = options.*number.box;
            if (&box == &options.txtInitScore && options.initScoreCarried()) continue;
            refusal = optionRangeFault("Options screen", number.column, options.number(number));
            if (!refusal.empty()) {
                culprit = &box;
                break;
            }
        }
    }
    if (culprit) {
        run_.host.message(refusal);
        culprit->setFocus();
        if (auto* box = dynamic_cast<ui::TextBox*>(culprit)) box->selectAll();
        if (!options.visible()) {
            // Applied without showing the screen: show it, so the moderator can correct it.
            run_.host.showModal(options);
            // However the screen was closed, apply what it now holds; after a Start that has
            // already applied it this sets the same values again.
            cmdStart_Click();
        }
        return;
    }

    auto startHour = static_cast<std::int16_t>(options.startHour());
    auto startMinute = static_cast<std::int16_t>(options.startMinute());
    modClock& clock = clock_;
    clock.startClock(startHour, startMinute, static_cast<std::int16_t>(rate),
                     static_cast<std::int16_t>(length));
    // The running score stays the run's while the box shows it; a score typed over it starts
    // the score afresh.
    if (!options.initScoreCarried()) run_.currentScore = options.initialScore();

    const StatusDisplay status = statusDisplay(screens_);
    clock.showClock();
    // One tick is one simulated minute; the health timer steps four times per tick.
    status.tmrClock.setInterval(static_cast<int>(roundHalfEven(1000.0 / rate)));
    status.tmrHealth.setInterval(static_cast<int>(roundHalfEven(status.tmrClock.interval() / 4.0)));
    status.tmrClock.setEnabled(true);
    display_.showScore();
    options.hide();
}

}  // namespace orvex
