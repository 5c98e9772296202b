// The host of the desktop program: Qt message boxes, modal screens as QDialogs, the event loop,
// the steady millisecond counter and the local date and time.
#pragma once

#include <map>

#include <QPointer>
#include <QWidget>

#include "ui/form.h"
#include "ui/host.h"

namespace orvex::desktop {

class QtHost : public ui::Host {
public:
    ui::Answer messageBox(const std::string& prompt, ui::Buttons buttons, ui::Icon icon,
                          const std::string& title) override;
    // Runs the form's dialog until the form hides itself.
    void showModal(ui::Form& form) override;
    void showModeless(ui::Form& form) override;
    void processEvents() override;
    void sleep(std::chrono::microseconds duration) override;
    void waitResponsive(std::chrono::milliseconds duration) override;
    [[noreturn]] void endProgram() override;
    std::uint32_t tickCount() override;
    DateTime now() override;
    std::chrono::system_clock::time_point utcNow() override;
    std::string stationName() override;

    // The view of each loaded screen, built and bound by the caller.
    void attachView(ui::Form& form, QWidget* view);
    void dropView(ui::Form& form);
    QWidget* viewOf(const ui::Form& form) const;

protected:
    // The clicks and keys that arrived while the run stood still are dropped; the screens are
    // repainted. Timers that come due meanwhile are lost, since events are still frozen.
    void endingFreeze() override;

private:
    static void giveBackActivation(QWidget* owner);

    std::map<const ui::Form*, QPointer<QWidget>> views_;
};

}  // namespace orvex::desktop
