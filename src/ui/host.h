// Everything the core needs from the world outside it: message boxes, showing screens, letting
// pending events run, pausing, ending the program, the tick counter, the date and time, the time
// in UTC and the name of the station.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/convert.h"

namespace orvex::ui {

class Form;

enum class Buttons { Ok, YesNo };
enum class Icon { None, Question };
enum class Answer { Ok, Yes, No };

// The title of every box that names no title of its own.
inline constexpr const char* applicationTitle = "Orvex";

// True while a Host::Freeze stands anywhere in the program.
bool eventsFrozen();

class Host {
public:
    virtual ~Host() = default;

    // While a freeze stands, the run stands still: no timer fires (a tick that comes due is lost,
    // so a wait is never simulated time) and no control takes a user's click or key (see
    // Control::takesInput). A use of the database holds one while it waits (its pauses, its
    // questions), so the action that waits completes with the episode as it found it. Freezes
    // nest; the host is told before the outermost one ends.
    class Freeze {
    public:
        explicit Freeze(Host& host);
        ~Freeze();
        Freeze(const Freeze&) = delete;
        Freeze& operator=(const Freeze&) = delete;

    private:
        Host& host_;
    };

    virtual Answer messageBox(const std::string& prompt, Buttons buttons, Icon icon,
                              const std::string& title) = 0;
    // Shows the form and returns when it has hidden itself.
    virtual void showModal(Form& form) = 0;
    virtual void showModeless(Form& form) = 0;
    // Lets pending user-interface events (clicks, timer ticks) run once.
    virtual void processEvents() = 0;
    // Waits without letting events run.
    virtual void sleep(std::chrono::microseconds duration) = 0;
    // Waits while the screen stays responsive.
    virtual void waitResponsive(std::chrono::milliseconds duration) = 0;
    // Ends the program at once: no screen is asked to close and nothing more is written.
    [[noreturn]] virtual void endProgram() = 0;
    // Milliseconds since an arbitrary start; wraps around like a 32-bit counter.
    virtual std::uint32_t tickCount() = 0;
    virtual DateTime now() = 0;
    // The system clock in UTC, to the millisecond, for the record's UTC time stamps.
    virtual std::chrono::system_clock::time_point utcNow() = 0;
    // The computer's host name, recorded with every trial.
    virtual std::string stationName() = 0;

    // An OK box titled with the application title unless a title is given.
    void message(const std::string& prompt, const std::string& title = applicationTitle) {
        messageBox(prompt, Buttons::Ok, Icon::None, title);
    }
    bool askYesNo(const std::string& prompt, const std::string& title = applicationTitle,
                  Icon icon = Icon::None) {
        return messageBox(prompt, Buttons::YesNo, icon, title) == Answer::Yes;
    }

protected:
    // The outermost freeze is about to end; events are still frozen. A front end drops here the
    // clicks and keys that arrived while the run stood still: they were aimed at a screen that
    // may have changed by the time they would act.
    virtual void endingFreeze() {}
};

}  // namespace orvex::ui
