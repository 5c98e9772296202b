// Helpers for driving Qt views from tests.
#pragma once

#include <functional>

#include <QApplication>
#include <QMessageBox>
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

}  // namespace orvex::testing
