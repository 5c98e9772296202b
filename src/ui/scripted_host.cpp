/*
 * Plays a prepared user: it takes answers and modal actions from queues filled beforehand, records
 * what was shown and waited for, and throws std::logic_error when a question or modal form finds
 * its queue empty.
 */
#include "ui/scripted_host.h"

namespace orvex::ui {

Answer ScriptedHost::messageBox(const std::string& prompt, Buttons buttons, Icon icon,
                                const std::string& title) {
    Answer answer = Answer::Ok;
    if (buttons == Buttons::YesNo) {
        if (answers.empty())
            throw std::logic_error("unanswered question: " + title + ": " + prompt);
        answer = answers.front();
        answers.pop_front();
    }
    shown.push_back({prompt, title, buttons, icon, answer});
    if (duringMessage) {
        // Moved out and cleared before the call, so the action runs once and a message box it
        // opens does not start it again.
        auto action = std::move(duringMessage);
        duringMessage = nullptr;
        action(shown.back());
    }
    return answer;
}

void ScriptedHost::showModal(Form& form) {
    modalShown.push_back(form.name());
    auto& queue = modalActions[form.name()];
    if (queue.empty()) throw std::logic_error("no scripted action for modal " + form.name());
    auto action = std::move(queue.front());
    // Taken off the queue before it runs, so a nested showing of the same form gets the next
    // action.
    queue.pop_front();
    // The form must be visible first, or its controls would ignore the action's clicks and keys.
    form.show();
    action(form);
    if (form.visible()) throw std::logic_error("modal " + form.name() + " left open by its script");
}

void ScriptedHost::showModeless(Form& form) {
    modelessShown.push_back(form.name());
    form.show();
}

void ScriptedHost::processEvents() {
    ++processEventsCalls;
    if (pendingEvents) pendingEvents();
}

void ScriptedHost::sleep(std::chrono::microseconds duration) {
    sleeps.push_back(duration.count());
    if (duringSleep) duringSleep();
}

void ScriptedHost::waitResponsive(std::chrono::milliseconds duration) {
    waits.push_back(duration.count());
    processEvents();
}

void ScriptedHost::endProgram() {
    ended = true;
    // Throwing lets this [[noreturn]] function leave without ending the test process.
    throw ProgramEnded();
}

std::vector<std::string> ScriptedHost::prompts() const {
    std::vector<std::string> out;
    for (const auto& box : shown) out.push_back(box.prompt);
    return out;
}

}  // namespace orvex::ui
