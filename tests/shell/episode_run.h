// A whole headless run on the demo content: the scenario "Clinic" with some of its options
// changed, a login, and the start-up sequence up to the first episode.
#pragma once

#include <string>
#include <vector>

#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"
#include "support/test_app.h"

namespace orvex::testing {

struct EpisodeRun {
    TestApp t;

    App& app() { return *t.app; }
    frmOrvex& main() { return t.app->main(); }
    frmOptions& options() { return t.app->options(); }
    PatientRecord& patient() { return t.app->model.patient.current(); }

    // Changes the stored options of "Clinic" before login, e.g. "[SimRate] = 1, [Time] = 1".
    void setOptions(const std::string& assignments) {
        t.execute("UPDATE [tblAppDefault] SET " + assignments + " WHERE [Setting] = 'Clinic'");
    }
    // An episode of the given clock: hours per minute, minutes per patient, start time.
    void setClock(int rate, int length, int hour = 1, int minute = 0) {
        setOptions("[SimRate] = " + std::to_string(rate) + ", [Time] = " + std::to_string(length) +
                   ", [StartHour] = " + std::to_string(hour) +
                   ", [StartMin] = " + std::to_string(minute));
    }

    // Logs in and runs the start-up sequence; the first episode is then under way.
    void start(const std::string& name = "jo") {
        t.scriptLogin(name, "Clinic");
        t.app->startup.load();
    }

    void fireClock(int ticks) {
        for (int i = 0; i < ticks; ++i) main().tmrClock.fire();
    }
    // Ends the episode as a module that detects an ending does.
    void endWith(const std::string& status) {
        app().model.patient.setOutcome(status);
        app().cycle.endPatient();
    }

    std::vector<Row> trials() { return t.rows("SELECT * FROM [dataTrial] ORDER BY rowid"); }
    std::vector<Row> events() { return t.rows("SELECT * FROM [dataEvents] ORDER BY rowid"); }
    std::vector<std::string> prompts() const { return t.host.prompts(); }
};

// The draw the generator will give next, without taking it.
inline double nextDraw(const Random& random) {
    Random copy = random;
    return copy.uniform();
}

// Seeds the generator so that its next draw r has the integer part of r x 10 equal to digit.
inline void seedForDigit(Random& random, int digit) {
    for (std::uint64_t seed = 1;; ++seed) {
        Random probe(seed);
        if (static_cast<int>(probe.uniform() * 10) == digit) {
            random.seed(seed);
            return;
        }
    }
}

}  // namespace orvex::testing
