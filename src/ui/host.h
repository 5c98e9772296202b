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

class Host {
public:
    virtual ~Host() = default;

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
};

}  // namespace orvex::ui
