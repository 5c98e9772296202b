#include "desktop/qt_host.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include "core/station.h"
#include "desktop/binders.h"

namespace orvex::desktop {

ui::Answer QtHost::messageBox(const std::string& prompt, ui::Buttons buttons, ui::Icon icon,
                              const std::string& title) {
    const bool yesNo = buttons == ui::Buttons::YesNo;
    QMessageBox box(icon == ui::Icon::Question ? QMessageBox::Question : QMessageBox::NoIcon,
                    toQString(title), toQString(prompt),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QPointer<QWidget> owner = QApplication::activeWindow();
    // Not every window manager gives a new window the keyboard (some leave it where the pointer
    // is), and the box must take its answer from the keyboard too.
    QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
    const int answer = box.exec();
    giveBackActivation(owner);
    if (!yesNo) return ui::Answer::Ok;
    return answer == QMessageBox::Yes ? ui::Answer::Yes : ui::Answer::No;
}

void QtHost::showModal(ui::Form& form) {
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(viewOf(form));
    auto* binder =
        dialog ? dialog->findChild<FormBinder*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!binder) throw std::logic_error("no dialog to show " + form.name() + " modally");
    QPointer<QWidget> owner = QApplication::activeWindow();
    binder->setShowDeferred(true);
    form.show();
    binder->setShowDeferred(false);
    // The form's hiding ends the run (its binder calls done()).
    if (dialog && form.visible()) {
        QTimer::singleShot(0, dialog, [dialog] {
            if (dialog) dialog->activateWindow();
        });
        dialog->exec();
    }
    giveBackActivation(owner);
}

// The window system need not give the activation back to the window under a box or screen
// that closes, and the handler that showed it may have moved the form's focus meanwhile (an
// episode that ended meanwhile focuses "Next Patient"): the form's focus holds when it is gone.
void QtHost::giveBackActivation(QWidget* owner) {
    // Shown before any window was active (the login over a main window just opened): the main
    // window, the one bound window that is no dialog.
    if (!owner || !owner->isVisible()) {
        owner = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowType() == Qt::Window &&
                window->findChild<FormBinder*>(QString(), Qt::FindDirectChildrenOnly))
                owner = window;
    }
    if (!owner) return;
    owner->activateWindow();
    if (auto* binder = owner->findChild<FormBinder*>(QString(), Qt::FindDirectChildrenOnly))
        binder->applyFocus();
}

void QtHost::showModeless(ui::Form& form) {
    form.show();
    if (QWidget* view = viewOf(form)) view->raise();
}

void QtHost::processEvents() { QCoreApplication::processEvents(); }

namespace {

// Swallows every input event of a user while it is installed on the application.
class InputDrop : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu: return true;
        default: return false;
        }
    }
};

}  // namespace

void QtHost::endingFreeze() {
    InputDrop drop;
    QCoreApplication::instance()->installEventFilter(&drop);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&drop);
}

void QtHost::sleep(std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); }

void QtHost::waitResponsive(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void QtHost::endProgram() { std::_Exit(0); }

std::uint32_t QtHost::tickCount() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DateTime QtHost::now() {
    const QDateTime at = QDateTime::currentDateTime();
    const QDate date = at.date();
    const QTime time = at.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

std::chrono::system_clock::time_point QtHost::utcNow() { return std::chrono::system_clock::now(); }

std::string QtHost::stationName() { return systemHostName(); }

void QtHost::attachView(ui::Form& form, QWidget* view) { views_[&form] = view; }

// The form may be unloaded from one of its own handlers, so its view goes once they are done.
void QtHost::dropView(ui::Form& form) {
    auto found = views_.find(&form);
    if (found == views_.end()) return;
    if (found->second) found->second->deleteLater();
    views_.erase(found);
}

QWidget* QtHost::viewOf(const ui::Form& form) const {
    auto found = views_.find(&form);
    return found == views_.end() ? nullptr : found->second.data();
}

}  // namespace orvex::desktop
