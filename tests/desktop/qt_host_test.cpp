// The Qt host: message boxes as the system words them, modal runs that end when the screen hides
// itself, responsive waits, and a handler's exception ending the program visibly.
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

#include <QAbstractButton>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "desktop/binders.h"
#include "desktop/desktop_support.h"
#include "desktop/qt_host.h"
#include "desktop/views.h"

namespace orvex::desktop {
namespace {

using orvex::testing::whenMessageBoxOpens;

TEST(QtHostTest, MessageBoxHasTheExactTitleTextButtonsAndIcon) {
    // Each case gives the two arguments for the host, the button to press, and what the box and
    // the returned answer must then be. Both answers of a Yes/No box are covered, once with an
    // icon and once without.
    struct Case {
        ui::Buttons buttons;
        ui::Icon icon;
        QMessageBox::StandardButton press;
        QMessageBox::StandardButtons shown;
        QMessageBox::Icon shownIcon;
        ui::Answer answer;
    };
    const Case cases[] = {
        {ui::Buttons::Ok, ui::Icon::None, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoIcon,
         ui::Answer::Ok},
        {ui::Buttons::YesNo, ui::Icon::Question, QMessageBox::Yes,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, ui::Answer::Yes},
        {ui::Buttons::YesNo, ui::Icon::None, QMessageBox::No, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::NoIcon, ui::Answer::No},
    };
    QtHost host;
    for (const Case& c : cases) {
        QString title, text;
        QMessageBox::StandardButtons buttons;
        // No case expects Warning, so a callback that never ran fails the icon comparison instead
        // of passing by luck.
        QMessageBox::Icon icon = QMessageBox::Warning;
        // Registered before the call, because messageBox() returns only after the box has been
        // answered, and the answer comes from this callback.
        whenMessageBoxOpens([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            icon = box->icon();
            box->button(c.press)->click();
        });
        // The angle brackets look like a markup tag; the text has to arrive in the box with them
        // unchanged.
        ui::Answer answer = host.messageBox("Inappropriate setting.  Please choose <from> list",
                                            c.buttons, c.icon, "All Patients Diagnosed");
        EXPECT_EQ(title, "All Patients Diagnosed");
        EXPECT_EQ(text, "Inappropriate setting.  Please choose <from> list");
        EXPECT_EQ(buttons, c.shown);
        EXPECT_EQ(icon, c.shownIcon);
        EXPECT_EQ(answer, c.answer);
    }
}

// A form that closes itself: its button hides the form, and that is the event a modal run waits
// for.
struct Dialog : ui::Form {
    Dialog() : ui::Form("frmDialog", "Dialog") {
        // Members are built before the constructor body runs, so cmdClose exists here although it
        // is declared further down.
        cmdClose.onClick = [this] { hide(); };
    }
    ui::Button cmdClose{*this, "cmdClose", "Close"};
};

TEST(QtHostTest, ModalRunEndsWhenTheFormHidesItself) {
    Dialog form;
    auto* view = new FormDialog;
    auto* button = new QPushButton(view);
    // The widget needs its object name before bindForm(), which pairs it with the control of the
    // same name.
    button->setObjectName("cmdClose");
    bindForm(form, view);
    QtHost host;
    host.attachView(form, view);

    bool modalWhileShown = false, closedByFrameStays = false;
    // showModal() blocks, so the checks run from a timer inside its event loop. The order matters:
    // the close through the frame is tried first and must change nothing, then the click hides the
    // form and lets showModal() return. Without the click the test would hang.
    QTimer::singleShot(20, [&] {
        modalWhileShown = view->isVisible() && view->isModal();
        view->close();  // through the window frame: the screen offers its own way out
        closedByFrameStays = view->isVisible() && form.visible();
        button->click();
    });
    host.showModal(form);
    EXPECT_TRUE(modalWhileShown);
    EXPECT_TRUE(closedByFrameStays);
    EXPECT_FALSE(form.visible());
    EXPECT_FALSE(view->isVisible());

    host.dropView(form);
    EXPECT_EQ(host.viewOf(form), nullptr);
}

TEST(QtHostTest, ResponsiveWaitLetsEventsRunForItsWholeLength) {
    QtHost host;
    bool ran = false;
    // A timer of zero length fires when events are processed, so a wait that merely slept would
    // leave ran false.
    QTimer::singleShot(0, [&] { ran = true; });
    const std::uint32_t before = host.tickCount();
    host.waitResponsive(std::chrono::milliseconds(40));
    EXPECT_TRUE(ran);
    // One millisecond less than the 40 asked for, as whole ticks can cut off a fraction at either
    // end. The unsigned difference survives a wrap of the counter: from 0xFFFFFFF0 to 0x20 is 48.
    EXPECT_GE(host.tickCount() - before, 39u);
}

TEST(QtHostTest, TickCountAndLocalDateAndTime) {
    QtHost host;
    const std::uint32_t before = host.tickCount();
    host.sleep(std::chrono::milliseconds(15));
    EXPECT_GE(host.tickCount() - before, 15u);
    const DateTime now = host.now();
    const QDateTime local = QDateTime::currentDateTime();
    EXPECT_EQ(now.year, local.date().year());
    // Compared as minutes of the day: 14:05 is 14 * 60 + 5 = 845.
    EXPECT_EQ(now.hour * 60 + now.minute, local.time().hour() * 60 + local.time().minute());
}

// What the participant clicks and types while a wait holds the run still never acts, not even
// once the wait is over; a timer tick that came due meanwhile is lost; afterwards all works.
TEST(QtHostTest, InputThatArrivesWhileTheRunStandsStillIsDropped) {
    struct Panel : ui::Form {
        Panel() : ui::Form("frmPanel", "Panel") {}
        ui::Button cmdGo{*this, "cmdGo", "Go"};
        ui::TextBox txtLine{*this, "txtLine"};
        ui::Timer tmrTick{*this, "tmrTick", 1};
    } form;
    QWidget view;
    auto* layout = new QVBoxLayout(&view);
    auto* go = new QPushButton(&view);
    go->setObjectName("cmdGo");
    layout->addWidget(go);
    auto* line = new QLineEdit(&view);
    line->setObjectName("txtLine");
    layout->addWidget(line);
    int clicks = 0, ticks = 0;
    form.cmdGo.onClick = [&] { ++clicks; };
    form.tmrTick.onTimer = [&] { ++ticks; };
    form.show();
    bindForm(form, &view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // One call makes two clicks and one letter: a click delivered directly, then a press, a
    // release and a key left in the event queue. During the freeze even the direct click must not
    // count.
    auto press = [&] {
        QTest::mouseClick(go, Qt::LeftButton);  // sent at once: it must act
        // postEvent() takes over the heap events and deletes them after delivery, so nothing here
        // frees them.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                go, new QMouseEvent(type, QPointF(5, 5), go->mapToGlobal(QPointF(5, 5)),
                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            line, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    };
    QtHost host;
    {
        // The freeze lasts as long as this object; the closing brace ends it with the posted
        // events still in the queue.
        ui::Host::Freeze freeze(host);
        // With an interval of 1 the timer comes due within the 10 milliseconds of sleep.
        form.tmrTick.setEnabled(true);
        press();
        host.sleep(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ticks, 0);
    // Now the queue is emptied, and the input posted during the freeze must still do nothing.
    // ticks is not checked again from here on, because the enabled timer may tick rightly once the
    // freeze is over.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(line->text(), "");
    form.tmrTick.setEnabled(false);

    press();
    QCoreApplication::processEvents();
    // The direct click and the posted one make 2, counted from 0. A letter kept from the freeze
    // would show as "aa" in the line.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(line->text(), "a");
}

// A form whose handler throws, to see what becomes of an exception that leaves a click.
struct Failing : ui::Form {
    Failing() : ui::Form("frmFailing", "Failing") {
        cmdGo.onClick = [] { throw std::runtime_error("No Disease Symptom Table for setting X"); };
    }
    ui::Button cmdGo{*this, "cmdGo", "Go"};
};

TEST(QtHostDeathTest, ExceptionFromAHandlerIsShownAndEndsTheProgram) {
    // The threadsafe style starts the test program afresh for the child, rather than going on in a
    // fork of a process in which Qt may already run threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process. It must exit with code 1 inside click(), and its error
    // output must contain the title and text of the box; reaching the end of the block fails the
    // test.
    EXPECT_EXIT(
        {
            Failing form;
            form.show();
            QWidget view;
            auto* button = new QPushButton(&view);
            button->setObjectName("cmdGo");
            bindForm(form, &view);
            whenMessageBoxOpens([](QMessageBox* box) {
                // The parent sees just the child's error output, so the box is written there, and
                // endl flushes it before the process ends.
                std::cerr << fromQString(box->windowTitle()) << ": " << fromQString(box->text())
                          << std::endl;
                // The box is modal: until it is accepted the child cannot go on to its exit.
                box->accept();
            });
            button->click();
            std::cerr << "still running" << std::endl;
        },
        ::testing::ExitedWithCode(1), "Orvex: No Disease Symptom Table for setting X");
}

}  // namespace
}  // namespace orvex::desktop
