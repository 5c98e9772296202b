// Helpers for driving Qt views from tests.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace orvex::testing {

// Calls act with the next message box as soon as it is open (polling the event loop, as a
// participant would find it on screen).
inline void whenMessageBoxOpens(std::function<void(QMessageBox*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(box);
                return;
            }
        }
    });
    poll->start(5);
}

// The visible window with the object name, or null.
inline QWidget* shownWindow(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == name) return window;
    return nullptr;
}

// The visible, enabled widget of that name in the visible window of that name, or null: what a
// participant could click.
template <class W = QWidget>
W* usable(const QString& window, const QString& name) {
    QWidget* shown = shownWindow(window);
    W* widget = shown ? shown->findChild<W*>(name) : nullptr;
    return widget && widget->isVisible() && widget->isEnabled() ? widget : nullptr;
}

// A participant at the screens, as a list of steps taken in order, each as soon as its
// condition holds. A modal screen or a message box runs an event loop of its own, inside
// whichever handler opened it; a test that waits in its own loop for that screen never sees
// it, because its loop does not get control back until the screen closes. So the steps are
// taken from a polling timer, which fires in whatever loop is running, and each step acts from
// an event of its own, so that an action that opens a modal screen leaves the polling free.
// A box with an OK button only is answered OK and kept in `boxes`; a step that waits longer
// than its patience ends the test program with the step and the windows on screen, since the
// test cannot leave the event loops it is inside.
class ScreenScript {
public:
    using Condition = std::function<bool()>;
    using Action = std::function<void()>;

    explicit ScreenScript(std::chrono::milliseconds patience) : patience_(patience) {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { poll(); });
    }

    void then(std::string what, Condition ready, Action act) {
        steps_.push_back({std::move(what), std::move(ready), std::move(act)});
    }
    void start() {
        waitingSince_ = std::chrono::steady_clock::now();
        poll_.start(10);
    }
    bool done() const { return next_ == steps_.size() && !acting_; }
    std::vector<std::string> boxes;

private:
    struct Step {
        std::string what;
        Condition ready;
        Action act;
    };

    void poll() {
        if (acting_) return;
        if (answerBox()) return;
        if (next_ == steps_.size()) {
            poll_.stop();
            return;
        }
        Step& step = steps_[next_];
        if (!step.ready()) {
            if (std::chrono::steady_clock::now() - waitingSince_ > patience_) giveUp(step.what);
            return;
        }
        ++next_;
        acting_ = true;
        // The flag drops before the action so that the polling goes on inside any event loop
        // the action opens; until then no event is processed.
        QTimer::singleShot(0, &poll_, [this, act = step.act] {
            acting_ = false;
            waitingSince_ = std::chrono::steady_clock::now();
            act();
        });
    }

    bool answerBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->standardButtons() != QMessageBox::Ok) return false;
        boxes.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
        std::cerr << "Answered OK: " << boxes.back() << std::endl;
        acting_ = true;
        QTimer::singleShot(0, &poll_, [this, guard = QPointer<QMessageBox>(box)] {
            acting_ = false;
            if (guard) guard->button(QMessageBox::Ok)->click();
        });
        return true;
    }

    [[noreturn]] void giveUp(const std::string& what) {
        std::cerr << "The screens never came to the step: " << what << "\nWindows shown:";
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                std::cerr << " " << window->objectName().toStdString() << " ("
                          << window->metaObject()->className() << ")";
        if (QWidget* modal = QApplication::activeModalWidget())
            std::cerr << "\nModal: " << modal->objectName().toStdString();
        std::cerr << "\nBoxes answered:";
        for (const std::string& box : boxes) std::cerr << "\n  " << box;
        std::cerr << std::endl;
        std::_Exit(1);
    }

    std::chrono::milliseconds patience_;
    QTimer poll_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool acting_ = false;
    std::chrono::steady_clock::time_point waitingSince_;
};

}  // namespace orvex::testing
