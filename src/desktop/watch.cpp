#include "desktop/watch.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "core/random.h"
#include "database/database.h"
#include "database/database_config.h"
#include "desktop/binders.h"
#include "desktop/qt_host.h"
#include "desktop/views.h"
#include "lab/replay.h"
#include "shell/app.h"
#include "ui/scripted_calendar.h"

namespace orvex::desktop {

namespace {

// The desktop's screens and message boxes, with the played session's answers and a clock and
// calendar that move only with the played timers, as in the headless replay. Modal screens are
// shown and played in place.
class WatchHost : public QtHost {
public:
    // Null until watchSession has built the player and again after the event loop ends, so each
    // use checks it first.
    lab::SessionPlayer* player = nullptr;
    // Handed to the SessionPlayer and reported by tickCount in place of a real clock.
    std::uint32_t ticks = 0;

    ui::Answer messageBox(const std::string& prompt, ui::Buttons buttons, ui::Icon,
                          const std::string&) override {
        last_ = prompt;
        if (buttons != ui::Buttons::YesNo) return ui::Answer::Ok;
        return player && player->answerYes(prompt) ? ui::Answer::Yes : ui::Answer::No;
    }
    void showModal(ui::Form& form) override {
        form.show();
        if (player) player->onModal(form);
        if (form.visible()) form.hide();
    }
    void sleep(std::chrono::microseconds) override {}
    [[noreturn]] void endProgram() override {
        throw std::runtime_error("the session ended after the message: " + last_);
    }
    std::uint32_t tickCount() override { return ticks; }
    DateTime now() override { return ui::scriptedDateTime(ticks); }
    std::chrono::system_clock::time_point utcNow() override { return ui::scriptedUtc(ticks); }

private:
    std::string last_;
};

// The played session moves the screens' timers itself: the widgets' own clocks stay still.
void stillTimers(ui::Form& form, QWidget* view) {
    for (ui::Control* control : form.controls()) {
        if (control->kind() != ui::Kind::Timer) continue;
        // Clearing the observer cuts the control off from its view, and the stop below halts a
        // clock that is already running. This has to follow createView, since the QTimer is looked
        // up among the view's children.
        control->setObserver({});
        if (auto* clock = view->findChild<QTimer*>(toQString(control->name()))) clock->stop();
    }
}

// The viewer closing a window of the watch: the watch ends there, with no error, and the
// window's own close (which ends a participant's program) never runs.
class CloseWatcher : public QObject {
public:
    bool closed = false;
    // Ended with the watch's closing; set while a pause waits on it.
    QEventLoop* waiting = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Close) return false;
        event->ignore();
        closed = true;
        if (waiting) waiting->quit();
        return true;
    }
};

// Thrown through the played session when the viewer closed its window.
struct WatchClosed {};

// Real time passes, the screens showing what they show, until `milliseconds` have gone or the
// viewer closes a window.
void pause(CloseWatcher& watcher, int milliseconds) {
    if (watcher.closed) return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    watcher.waiting = &loop;
    loop.exec();
    watcher.waiting = nullptr;
}

}  // namespace

// The final screen stays this long at speed 1 (scaled by the speed), so its result can be read.
constexpr double finalPauseMs = 2000;

int watchSession(const db::AppFolder& folder, const std::vector<std::string>& words) {
    lab::SessionFilter filter;
    double speed = 1;
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        const std::string& option = words[i];
        const std::string& value = words[i + 1];
        if (option == "--replay") {
            filter.subjects.push_back(value);
        } else if (option == "--setting") {
            filter.settings.push_back(value);
        } else if (option == "--trial") {
            filter.trials.push_back(std::atoi(value.c_str()));
        } else if (option == "--speed") {
            speed = std::atof(value.c_str());
            if (!(speed > 0)) {
                std::cerr << "orvex: --speed takes a number above 0\n";
                return 1;
            }
        } else {
            std::cerr << "orvex: unknown option " << option << "\n";
            return 1;
        }
    }
    if (words.size() % 2 != 0) {
        std::cerr << "orvex: " << words.back() << " needs a value\n";
        return 1;
    }
    try {
        std::unique_ptr<db::Backend> study = db::openConfiguredDatabase(folder);
        std::unique_ptr<db::Connection> record = study->open(true);
        lab::RecordedSession session;
        for (lab::RecordedSession& found : lab::findSessions(*record, filter))
            if (found.notReplayable.empty()) {
                session = std::move(found);
                break;
            }
        if (session.rows.empty()) {
            std::cerr << "orvex: no replayable session of " << filter.subjects.at(0)
                      << " matches\n";
            return 1;
        }
        std::cerr << "orvex: playing " << session.subject << " session " << session.session << " ("
                  << session.setting << ", trials " << session.firstTrial << "-"
                  << session.lastTrial << ") at speed " << speed << "\n";
        lab::ReplayFolder rebuilt(*record, session);
        record.reset();
        study.reset();

        WatchHost host;
        Random random(session.seed);
        db::Database database(rebuilt.backend(), host);
        App app(host, database, random, rebuilt.folder());
        app.run.conditions.source = session.source;
        std::vector<QPointer<QWidget>> views;
        CloseWatcher watcher;
        app.onFormLoaded = [&host, &views, &watcher](ui::Form& form) {
            QWidget* view = createView(form);
            host.attachView(form, view);
            stillTimers(form, view);
            view->installEventFilter(&watcher);
            views.emplace_back(view);
        };
        app.onFormUnloading = [&host](ui::Form& form) { host.dropView(form); };
        lab::SessionPlayer player(app, session, host.ticks);
        host.player = &player;
        std::uint32_t shown = 0;
        player.pace = [&](std::uint32_t at) {
            const auto wait = static_cast<int>((at > shown ? at - shown : 0) / speed);
            shown = at;
            pause(watcher, wait);
            if (watcher.closed) throw WatchClosed{};
        };
        int status = 0;
        // A loop of its own: the application's quit would first close its windows, and the
        // main window's closing ends the program, as a participant's closing it does.
        QEventLoop played;
        QTimer::singleShot(0, &played, [&] {
            try {
                runGuarded([&] {
                    const std::string fault = player.play();
                    if (fault.empty()) {
                        std::cerr << "orvex: the session was played to its end\n";
                    } else {
                        std::cerr << "orvex: the session went another way: " << fault << "\n";
                        status = 1;
                    }
                });
                pause(watcher, static_cast<int>(finalPauseMs / speed));
            } catch (const WatchClosed&) {
                std::cerr << "orvex: the watch was closed before the session's end\n";
            }
            played.quit();
        });
        played.exec();
        host.player = nullptr;
        // The views go before the screens they are bound to.
        for (QPointer<QWidget>& view : views) delete view.data();
        return status;
    } catch (const std::exception& error) {
        std::cerr << "orvex: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace orvex::desktop
