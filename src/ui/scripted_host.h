// A Host for tests: message boxes are answered from a queue and remembered, a modal screen runs
// the next scripted action for it, ending the program throws ProgramEnded, and the clocks, the
// tick counter and the station's name are whatever the test sets.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/form.h"
#include "ui/host.h"

namespace orvex::ui {

struct ProgramEnded : std::runtime_error {
    ProgramEnded() : std::runtime_error("the program ended") {}
};

class ScriptedHost : public Host {
public:
    struct Shown {
        std::string prompt;
        std::string title;
        Buttons buttons;
        Icon icon;
        Answer answer;
    };

    // Answers for Yes/No boxes, in order. A Yes/No box with no answer left fails the test.
    std::deque<Answer> answers;
    // Every box shown, in order.
    std::vector<Shown> shown;
    // Runs while a box is open (for example to act as another window would), then is cleared.
    std::function<void(const Shown&)> duringMessage;

    // Actions run in turn when the named screen is shown modally. The action must leave the
    // screen hidden; a screen with no action left fails the test.
    std::map<std::string, std::deque<std::function<void(Form&)>>> modalActions;
    void onModal(const std::string& formName, std::function<void(Form&)> action) {
        modalActions[formName].push_back(std::move(action));
    }
    std::vector<std::string> modalShown;
    std::vector<std::string> modelessShown;

    // Runs at every processEvents call (pending events of the test's making).
    std::function<void()> pendingEvents;
    int processEventsCalls = 0;
    // Runs at every sleep, after it is counted (what happens meanwhile: another program lets go
    // of the database, a timer comes due).
    std::function<void()> duringSleep;
    std::vector<long long> sleeps;  // microseconds asked of each sleep
    std::vector<long long> waits;   // milliseconds asked of each responsive wait

    std::uint32_t ticks = 0;
    DateTime clock{2026, 12, 18, 9, 30, 0};
    // 2026-12-18T09:30:00.250Z
    std::chrono::system_clock::time_point utc{std::chrono::milliseconds(1797586200250)};
    std::string station = "test-station";
    bool ended = false;

    Answer messageBox(const std::string& prompt, Buttons buttons, Icon icon,
                      const std::string& title) override;
    void showModal(Form& form) override;
    void showModeless(Form& form) override;
    void processEvents() override;
    void sleep(std::chrono::microseconds duration) override;
    void waitResponsive(std::chrono::milliseconds duration) override;
    [[noreturn]] void endProgram() override;
    std::uint32_t tickCount() override { return ticks; }
    DateTime now() override { return clock; }
    std::chrono::system_clock::time_point utcNow() override { return utc; }
    std::string stationName() override { return station; }

    // Prompts of all boxes shown so far.
    std::vector<std::string> prompts() const;
};

}  // namespace orvex::ui
