/*
 * Moves the patient's health by small random steps, ends the episode at death or recovery, and
 * draws the health trace. Health is held in tenths, 0 to 1000, and shown divided by ten. The trace
 * uses a fixed pool of line segments, built once by buildHealthMonitor, reset for each patient by
 * setupPatientHealth and used up one per plotHealth call.
 */
#include "simulation/modHealth.h"

#include "core/convert.h"
#include "run/outcomes.h"
#include "screens/frmOptions.h"
#include "screens/main_groups.h"

namespace orvex {

namespace {
// Display settings of the monitor's frame label: bordered and opaque as designed; flat and
// transparent while covered.
constexpr int designBorderStyle = 1;
constexpr int designBackStyle = 1;
constexpr int traceColor = 0x00FF00;
}  // namespace

void modHealth::hideMonitor() {
    const HealthMonitor monitor = healthMonitor(screens_);
    monitor.lblHealthBorder.setCaption("");
    monitor.lblHealthBorder.setDisplay(0, 0);
}

void modHealth::showMainPanels() {
    const MainPanels panels = mainPanels(screens_);
    panels.fraStatus.setVisible(true);
    panels.tabOrvex.setVisible(true);
    panels.fraSymptoms.setVisible(true);
    const HealthMonitor monitor = healthMonitor(screens_);
    monitor.lblHealthBorder.setDisplay(designBorderStyle, designBackStyle);
    monitor.lblHealthBorder.setCaption("Health Monitor");
}

void modHealth::buildHealthMonitor() {
    const HealthMonitor monitor = healthMonitor(screens_);
    const ui::Label& screen = monitor.lblHealthScreen;
    const int step = static_cast<int>(roundHalfEven(screen.width() / 8.0));
    // The ticks stand at the inner eighths of the screen, in line with the seven time labels
    // startClock writes: a width of 800 puts them 100 to 700 from the left edge.
    const int first = step + screen.left();
    for (int i = 0; i < 7; ++i) {
        ui::Line& tick = monitor.linTimeScale[i];
        const int x = first + step * i;
        tick.setPoints(x, tick.y1(), x, tick.y2());
    }
    // One segment for every 5 units of width, so 800 gives 160. setupPatientHealth divides the
    // episode's real length by this count: 4 minutes over 160 segments make an interval of 1500
    // ms.
    segmentCount = static_cast<std::int16_t>(roundHalfEven(screen.width() / 5.0));
    healthSegments.clear();
    for (int i = 0; i < segmentCount; ++i) {
        auto segment =
            std::make_unique<ui::Line>(monitor.window, "linHealth" + padded(i, 4), traceColor);
        segment->setVisible(false);
        healthSegments.push_back(std::move(segment));
    }
}

void modHealth::setupPatientHealth() {
    const HealthMonitor monitor = healthMonitor(screens_);
    const ui::Label& screen = monitor.lblHealthScreen;
    healthTenths = static_cast<std::int16_t>(patient_.current().health * 10);
    healPending = false;
    healthTrend = -5;
    // Full health lies at the top edge and zero at the bottom: 750 tenths give a point a quarter
    // of the height down.
    const int y = static_cast<int>(
        roundHalfEven(screen.top() + screen.height() * (1000 - healthTenths) / 1000.0));
    for (auto& segment : healthSegments) {
        segment->setPoints(screen.left(), y, screen.left(), y);
        segment->setVisible(false);
    }
    segmentIndex = 0;
    // The segments are spread over the real length of an episode.
    monitor.tmrHealthMonitor.setInterval(static_cast<int>(
        roundHalfEven(screens_.options().minutesPerPatient() * 60000.0 / segmentCount)));
    // Switched on only now, after the new patient's health is in place, so no step works on the
    // previous patient's value.
    statusDisplay(screens_).tmrHealth.setEnabled(true);
}

void modHealth::healthStep() {
    // An episode with tests only has no patient whose health could drift, die or recover.
    if (!patient_.hasPatient()) return;
    // For draws from 0 up to but not including 1, the cast gives 0 to 9. With the starting trend
    // of -5 a step lies between -5 and +4, a slow decline on average, and each heal shifts that
    // range up by one.
    const int change = static_cast<int>(run_.random.uniform() * 10) + healthTrend;
    if (healPending) {
        ++healthTrend;  // acts from the next step on
        healPending = false;
    }
    healthTenths = static_cast<std::int16_t>(healthTenths + change);
    PatientRecord& patient = patient_.current();
    if (healthTenths <= 0) {
        healthTenths = 0;
        // The outcome has to be set before endPatient, which records the patient's status as the
        // end of the trial.
        patient_.setOutcome(outcome::dead);
        ending_.endPatient();
        // By now endPatient has stopped both timers, so health does not move on behind the
        // message.
        run_.host.message("Patient " + patient.name + " has died", "Results");
    } else if (healthTenths >= 1000) {
        healthTenths = 1000;
        patient_.setOutcome(outcome::saved);
        ending_.endPatient();
        run_.host.message("Patient " + patient.name + " has recovered", "Results");
    }
}

void modHealth::showHealthText() {
    statusDisplay(screens_).lblHealth.setCaption(fixed(healthTenths / 10.0, 1) + " ");
}

void modHealth::tmrHealth_Timer() {
    healthStep();
    showHealthText();
}

void modHealth::plotHealth() {
    const ui::Label& screen = healthMonitor(screens_).lblHealthScreen;
    const auto& clock = clock_;
    // The position follows simulated time: at 60 of 240 minutes on a screen 800 wide, x is 200.
    const int x =
        static_cast<int>(roundHalfEven(screen.width() * clock.elapsedMinutes / clock.totalMinutes));
    const double lost = (1000 - healthTenths) / 1000.0;
    ui::Line& segment = *healthSegments[segmentIndex];
    segment.setEnd(screen.left() + x,
                   static_cast<int>(roundHalfEven(screen.top() + screen.height() * lost)));
    // Segment 0 only marks the first point of the trace.
    if (segmentIndex > 0) {
        const ui::Line& previous = *healthSegments[segmentIndex - 1];
        segment.setStart(previous.x2(), previous.y2());
        segment.bringToFront();
        segment.setVisible(true);
    }
    // Once the pool is used up, every further step moves the end of the last segment.
    if (++segmentIndex == segmentCount) segmentIndex = static_cast<std::int16_t>(segmentCount - 1);
}

void modHealth::hourlyMonitorStep() {
    if (clock_.clockMinute != 0) return;
    plotHealth();
    // Time and health are unchanged since the first call, so this adds a segment of no length, and
    // a full hour takes two from the pool while it lasts.
    plotHealth();
}

void modHealth::harmPatient() {
    // Plotting before and after the loss at the same elapsed time draws the drop as a vertical
    // line.
    plotHealth();
    // Takes off 20.0 points with no lower bound here: 150 tenths become -50, and a healthStep that
    // still finds zero or less sets 0 and ends the episode as a death.
    healthTenths = static_cast<std::int16_t>(healthTenths - 200);
    plotHealth();
}

}  // namespace orvex
