// Each binder both ways: the user's action on the widget reaches the control's handler, and a
// change of the control reaches the widget.
#include <filesystem>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "desktop/binders.h"
#include "desktop/views.h"

namespace orvex::desktop {
namespace {

// A double click as the window system delivers it: press, release, press, double click, release.
void doubleClick(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// A click on a check or option button's own box, which may be narrower than its widget.
void clickBox(QWidget* button) {
    // QTest takes an empty point as the widget's centre, which in a button stretched across the
    // column can lie beyond the box and its text. Six pixels from the left edge at half height
    // lands on the box itself: a height of 20 gives (6, 10).
    QTest::mouseClick(button, Qt::LeftButton, {}, {6, button->height() / 2});
}

// The Form base is built before the members, so each control can take *this in its own
// initialiser. The string given to a control, not the member's name, is what ties it to its
// widget: chartETA goes by "chartETA(0)".
struct Panel : ui::Form {
    Panel() : ui::Form("frmPanel", "Panel") {}
    ui::Label lblNote{*this, "lblNote", "first"};
    ui::TextBox txtLine{*this, "txtLine"};
    ui::TextBox txtMemo{*this, "txtMemo"};
    ui::CheckBox chkA{*this, "chkA", "A"};
    ui::CheckBox chkB{*this, "chkB", "B"};
    // optX and optY share the group "g", which is what makes choosing one clear the other.
    ui::OptionButton optX{*this, "optX", "g", "X"};
    ui::OptionButton optY{*this, "optY", "g", "Y"};
    ui::ComboBox cboPick{*this, "cboPick"};
    ui::ListBox lstItems{*this, "lstItems"};
    ui::ScrollBar hsbMeter{*this, "hsbMeter", 0, 100, 0};
    ui::Frame fraBox{*this, "fraBox", "Box"};
    ui::Button cmdGo{*this, "cmdGo", "Go"};
    ui::Timer tmrTick{*this, "tmrTick", 0};
    ui::Image imgFace{*this, "imgFace"};
    ui::Chart chartETA{*this, "chartETA(0)"};
    ui::TabControl tabPages{*this, "tabPages", {"One", "Two"}};
    ui::Line linTrace{*this, "linTrace", 0x00FF00};
};

// Every control of the panel in a plain column, the lines on an absolutely placed plate.
class Binders : public ::testing::Test {
protected:
    // The order matters: widgets are created and named, then the form is bound to them, then
    // shown. The fixture is rebuilt for every test, so handlers, texts and values never carry over
    // from one to the next.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&root);
        for (ui::Control* control : form.controls()) {
            // createWidget makes a QLineEdit for a text box such as txtLine, so the multi-line
            // widget for txtMemo has to be supplied by hand.
            QWidget* widget =
                control == &form.txtMemo ? new QPlainTextEdit : createWidget(*control, nullptr);
            // The timer and the line have no widget of their own; without this check the next line
            // would use a null pointer.
            if (!widget) continue;
            // The object name must equal the control's name, since widget() searches by it. It is
            // set before bindForm so that the binding has named widgets to work with.
            widget->setObjectName(toQString(control->name()));
            layout->addWidget(widget);
        }
        plate = new QWidget;
        // The fixed size keeps the plate's pixels independent of the layout, so the line test can
        // read colours at known points such as (50, 20).
        plate->setFixedSize(200, 100);
        layout->addWidget(plate);
        new LineCanvas(form, {"linTrace"}, plate);
        bindForm(form, &root);
        // Showing the form is what brings root on screen; nothing here calls show() on the widget.
        // If the window is never exposed, the fatal assertion below keeps the test body from
        // running.
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    }

    template <class W>
    W* widget(const ui::Control& control) {
        // The search covers all descendants of root and needs both the name and the type to match.
        // It gives null for a control without a widget, and also when W is the wrong class for
        // that name.
        return root.findChild<W*>(toQString(control.name()));
    }

    // Members are destroyed in reverse order, so root and its widgets go first, while the form and
    // its controls still exist. Keep form declared ahead of root.
    Panel form;
    QWidget root;
    QWidget* plate = nullptr;
};

TEST_F(Binders, LabelShowsCaptionWithOneLineBreakAndItsDisplaySettings) {
    auto* label = widget<QLabel>(form.lblNote);
    EXPECT_EQ(label->text(), "first");
    // The carriage return and line feed reach the label as a single line feed, and the tag must
    // appear as typed characters, which is why the plain text format is checked too.
    form.lblNote.setCaption("one\r\ntwo <b>");
    EXPECT_EQ(label->text(), "one\ntwo <b>");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    form.lblNote.setDisplay(1, 1);
    EXPECT_EQ(label->frameShape(), QFrame::Box);
    EXPECT_TRUE(label->autoFillBackground());
    form.lblNote.setDisplay(0, 0);
    EXPECT_EQ(label->frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(label->autoFillBackground());
}

TEST_F(Binders, VisibleAndEnabledReachEveryKindOfWidget) {
    for (ui::Control* control : form.controls()) {
        QWidget* shown = widget<QWidget>(*control);
        if (!shown) continue;  // timer and line
        SCOPED_TRACE(control->name());
        control->setVisible(false);
        // isHidden() reports the widget's own hidden flag, whereas isVisible() would also depend
        // on its parents. Each control is restored before the next one is tried.
        EXPECT_TRUE(shown->isHidden());
        control->setVisible(true);
        EXPECT_FALSE(shown->isHidden());
        control->setEnabled(false);
        EXPECT_FALSE(shown->isEnabled());
        control->setEnabled(true);
        EXPECT_TRUE(shown->isEnabled());
    }
}

TEST_F(Binders, TypingReachesTheTextBoxAndKeepsTheCaret) {
    int changes = 0;
    form.txtLine.onChange = [&] { ++changes; };
    auto* line = widget<QLineEdit>(form.txtLine);
    QTest::keyClicks(line, "abc");
    EXPECT_EQ(form.txtLine.text(), "abc");
    EXPECT_EQ(line->text(), "abc");
    // One change for each key. The caret then stands after the third character, reported as a
    // selection that starts at 3 with length 0.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(form.txtLine.selStart(), 3);
    EXPECT_EQ(form.txtLine.selLength(), 0);
}

TEST_F(Binders, RefusedKeyNeverReachesTheTextBox) {
    std::vector<int> codes;
    form.txtLine.onKeyPress = [&](int& code) {
        codes.push_back(code);
        // The code is passed by reference, and setting it to 0 refuses the key.
        if (code == 'x') code = 0;
    };
    auto* line = widget<QLineEdit>(form.txtLine);
    QTest::keyClicks(line, "axb");
    // At this point the line holds "ab", because x was refused; Backspace removes the b and leaves
    // "a". Return is reported to the handler but adds no text to a single-line box.
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClick(line, Qt::Key_Left);  // types no character: not a key press of the control
    EXPECT_EQ(line->text(), "a");
    EXPECT_EQ(form.txtLine.text(), "a");
    EXPECT_EQ(codes, (std::vector<int>{'a', 'x', 'b', ui::keyBackspace, ui::keyEnter}));
}

TEST_F(Binders, ChangeHandlerRewritingTheTextWins) {
    form.txtLine.onChange = [&] {
        // The fourth key makes the text "abcd", and the handler cuts it to "abc" while that key is
        // still being handled. The widget must end with the handler's text, not the typed one. The
        // size check also stops the handler from rewriting again if its own setText raises another
        // change.
        if (form.txtLine.text().size() > 3) form.txtLine.setText(form.txtLine.text().substr(0, 3));
    };
    auto* line = widget<QLineEdit>(form.txtLine);
    QTest::keyClicks(line, "abcd");
    EXPECT_EQ(line->text(), "abc");
    EXPECT_EQ(form.txtLine.text(), "abc");
}

TEST_F(Binders, TextAndSelectionFromCodeCountCharactersNotBytes) {
    auto* line = widget<QLineEdit>(form.txtLine);
    form.txtLine.setText("h\xC3\xA9llo");  // héllo
    EXPECT_EQ(line->text(), QString::fromUtf8("h\xC3\xA9llo"));
    // The accented letter takes two bytes but counts as one character, so start 1 and length 3
    // cover it and both l's. Counted in bytes, the selection would end one letter early.
    form.txtLine.setSelection(1, 3);
    EXPECT_EQ(line->selectionStart(), 1);
    EXPECT_EQ(line->selectedText(), QString::fromUtf8("\xC3\xA9ll"));

    line->setSelection(2, 2);  // the user selects "ll"
    EXPECT_EQ(form.txtLine.selStart(), 2);
    EXPECT_EQ(form.txtLine.selLength(), 2);
    EXPECT_EQ(form.txtLine.selectedText(), "ll");
}

TEST_F(Binders, MultiLineBoxCountsALineBreakAsTwoCharacters) {
    auto* memo = widget<QPlainTextEdit>(form.txtMemo);
    form.txtMemo.setText("ab\r\ncd\r\nef");
    EXPECT_EQ(memo->toPlainText(), "ab\ncd\nef");
    // In the control's text c is at 4, after a, b, carriage return and line feed. In the widget,
    // where a break is one character, the same c is at 3.
    form.txtMemo.setSelection(4, 2);  // "cd"
    EXPECT_EQ(memo->textCursor().selectedText(), "cd");

    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(1);
    // Positions 1 to 4 in the widget span three characters, b, the break and c. The control
    // reports length 4 because its break counts as two.
    cursor.setPosition(4, QTextCursor::KeepAnchor);  // "b", the break, "c"
    // textCursor() returns a copy, so the selection takes effect only once the cursor is set back.
    memo->setTextCursor(cursor);
    EXPECT_EQ(form.txtMemo.selStart(), 1);
    EXPECT_EQ(form.txtMemo.selLength(), 4);
    EXPECT_EQ(form.txtMemo.selectedText(), "b\r\nc");
}

TEST_F(Binders, TypedLineBreakInAMultiLineBoxIsCarriageReturnAndLineFeed) {
    auto* memo = widget<QPlainTextEdit>(form.txtMemo);
    QTest::keyClicks(memo, "ab");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "c");
    EXPECT_EQ(form.txtMemo.text(), "ab\r\nc");
    // The control's caret is at 5: two letters, two characters for the break and one more letter.
    // The widget's own caret is at 4.
    EXPECT_EQ(form.txtMemo.selStart(), 5);
}

// Tab leaves a multi-line box for the next control and types nothing into it.
TEST_F(Binders, TabLeavesAMultiLineBox) {
    root.activateWindow();
    // A widget has keyboard focus only in the active window, so the focus checks mean nothing
    // until activation has happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    auto* memo = widget<QPlainTextEdit>(form.txtMemo);
    memo->setFocus();
    QTest::keyClicks(memo, "ab");
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(form.txtMemo.text(), "ab");
    EXPECT_FALSE(memo->hasFocus());
}

TEST_F(Binders, CheckBoxClickRunsTheClickRule) {
    // chkB starts ticked so that its unticking can be seen. The click on chkA goes from widget to
    // control, runs the handler, and the handler's change to chkB travels back out to the other
    // widget.
    form.chkB.setValue(1);
    form.chkA.onClick = [&] {
        if (form.chkA.checked()) form.chkB.setValue(0);
    };
    clickBox(widget<QCheckBox>(form.chkA));
    EXPECT_EQ(form.chkA.value(), 1);
    EXPECT_FALSE(widget<QCheckBox>(form.chkB)->isChecked());
    form.chkA.setValue(0);
    EXPECT_FALSE(widget<QCheckBox>(form.chkA)->isChecked());
}

TEST_F(Binders, OptionButtonsExcludeOneAnotherThroughTheirGroup) {
    int clicks = 0, doubleClicks = 0;
    form.optY.onClick = [&] { ++clicks; };
    form.optY.onDblClick = [&] { ++doubleClicks; };
    auto* x = widget<QRadioButton>(form.optX);
    auto* y = widget<QRadioButton>(form.optY);
    clickBox(x);
    EXPECT_TRUE(form.optX.value());
    clickBox(y);
    EXPECT_TRUE(form.optY.value());
    EXPECT_FALSE(form.optX.value());
    EXPECT_FALSE(x->isChecked());
    clickBox(y);  // a selected button stays selected
    EXPECT_TRUE(y->isChecked());
    // Only the click that selected optY counts; clicking it again while it is selected leaves the
    // count at 1.
    EXPECT_EQ(clicks, 1);
    doubleClick(y, {6, y->height() / 2});
    EXPECT_EQ(doubleClicks, 1);
    // Setting the value from code goes through the group as well: optX comes on and optY's button
    // goes off without being touched.
    form.optX.setValue(true);
    EXPECT_TRUE(x->isChecked());
    EXPECT_FALSE(y->isChecked());
}

TEST_F(Binders, ComboBoxTypingChoosingAndItems) {
    std::vector<int> codes;
    int changes = 0, clicks = 0;
    form.cboPick.onKeyPress = [&](int& code) {
        codes.push_back(code);
        if (code == '!') code = 0;
    };
    form.cboPick.onChange = [&] { ++changes; };
    form.cboPick.onClick = [&] { ++clicks; };
    auto* combo = widget<QComboBox>(form.cboPick);
    form.cboPick.addItem("Flu");
    form.cboPick.addItem("Measles");
    EXPECT_EQ(combo->count(), 2);
    // A QComboBox normally makes the first entry added to an empty list its current one. Here the
    // text must stay empty until something is typed or chosen.
    EXPECT_EQ(combo->currentText(), "");

    QTest::keyClicks(combo, "M!e");
    EXPECT_EQ(form.cboPick.text(), "Me");
    EXPECT_EQ(combo->currentText(), "Me");
    EXPECT_EQ(codes, (std::vector<int>{'M', '!', 'e'}));
    // Three keys were reported but "!" was refused, so just M and e changed the text.
    EXPECT_EQ(changes, 2);

    // The signal is raised directly, without opening the list. It does not move the combo's
    // current entry by itself, so the control must take the text from index 1, "Measles".
    emit combo->activated(1);  // the user picks the second entry
    EXPECT_EQ(form.cboPick.text(), "Measles");
    EXPECT_EQ(clicks, 1);
    form.cboPick.setText("Choose...");
    EXPECT_EQ(combo->currentText(), "Choose...");
    // An editable QComboBox by default appends unknown text to its list on Enter, which would make
    // "Choose..." a third entry.
    QTest::keyClick(combo, Qt::Key_Return);  // Enter adds no entry of its own accord
    EXPECT_EQ(combo->count(), 2);
}

TEST_F(Binders, ListBoxClicksAndSelection) {
    int clicks = 0, doubleClicks = 0;
    form.lstItems.onClick = [&] { ++clicks; };
    form.lstItems.onDblClick = [&] { ++doubleClicks; };
    auto* list = widget<QListWidget>(form.lstItems);
    // Several rows must be selectable at once, so that setSelected(2) can add to the clicked row 1
    // instead of replacing it.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const char* item : {"a", "b", "c"}) form.lstItems.addItem(item);
    ASSERT_EQ(list->count(), 3);

    // Item views receive mouse events on their viewport, and visualItemRect() gives positions in
    // the viewport's coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(form.lstItems.listIndex(), 1);
    EXPECT_TRUE(form.lstItems.selected(1));
    EXPECT_EQ(clicks, 1);

    form.lstItems.setSelected(2, true);
    EXPECT_TRUE(list->item(2)->isSelected());
    // Replacing the text of row 0 must leave the selection of row 2 alone.
    form.lstItems.setItem(0, "z");
    EXPECT_EQ(list->item(0)->text(), "z");
    EXPECT_TRUE(list->item(2)->isSelected());

    doubleClick(list->viewport(), list->visualItemRect(list->item(2)).center());
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(form.lstItems.listIndex(), 2);
    // A line reached with the keys is chosen as a click chooses it, once.
    const int clicked = clicks;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    // Pending events are run before the count is read, so a second click raised late by the same
    // key would show up too.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.lstItems.listIndex(), 1);
    EXPECT_EQ(clicks, clicked + 1);
    form.lstItems.clear();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(Binders, ScrollBarBothWays) {
    int changes = 0, scrolls = 0;
    form.hsbMeter.onChange = [&] { ++changes; };
    form.hsbMeter.onScroll = [&] { ++scrolls; };
    auto* bar = widget<QScrollBar>(form.hsbMeter);
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    form.hsbMeter.setSteps(1, 10);
    form.hsbMeter.setValue(40);
    EXPECT_EQ(bar->value(), 40);
    EXPECT_EQ(bar->pageStep(), 10);

    // A page step goes from 40 to 50. It changes the value but is not a drag, so onScroll stays
    // silent.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(form.hsbMeter.value(), 50);
    EXPECT_EQ(scrolls, 0);

    // Holding the slider down is what marks the next value change as a drag.
    bar->setSliderDown(true);  // the user drags the thumb
    bar->setValue(70);
    bar->setSliderDown(false);
    EXPECT_EQ(form.hsbMeter.value(), 70);
    EXPECT_EQ(scrolls, 1);
    // The changes are 40 from code, 50 from the page step and 70 from the drag.
    EXPECT_EQ(changes, 3);

    // The new maximum lies below the current 70, so the value is pulled down to 50.
    form.hsbMeter.setRange(0, 50);
    EXPECT_EQ(bar->maximum(), 50);
    EXPECT_EQ(bar->value(), 50);

    // Reached with Tab, its arrow keys move it a step (the meters, the option sliders).
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    widget<QLineEdit>(form.txtLine)->setFocus();
    // Each Tab goes to whichever widget holds the focus at that moment, starting from txtLine. The
    // limit of 20 ends the loop if the bar can never be reached, and the assertion then fails.
    for (int i = 0; i < 20 && !bar->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(bar->hasFocus());
    // Left comes first because the bar stands at its maximum of 50, where Right could not move it.
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(form.hsbMeter.value(), 49);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(form.hsbMeter.value(), 50);
}

TEST_F(Binders, FrameShowsItsCaption) {
    form.fraBox.setCaption("Symptoms");
    EXPECT_EQ(widget<QGroupBox>(form.fraBox)->title(), "Symptoms");
}

TEST_F(Binders, ButtonClickAndRefusedKey) {
    int clicks = 0;
    form.cmdGo.onClick = [&] { ++clicks; };
    form.cmdGo.onKeyPress = [](int& code) {
        if (code == ' ') code = 0;
    };
    auto* button = widget<QPushButton>(form.cmdGo);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // A push button normally clicks when the space bar is released. With the press refused, the
    // count stays at 1.
    QTest::keyClick(button, Qt::Key_Space);  // refused: the button never sees it pressed
    EXPECT_EQ(clicks, 1);
    form.cmdGo.setCaption("&Again");
    EXPECT_EQ(button->text(), "&Again");
    form.cmdGo.setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Binders, EnterAndTheAccessKeyPressAButton) {
    int clicks = 0;
    form.cmdGo.onClick = [&] { ++clicks; };
    form.cmdGo.setCaption("&Go");
    auto* button = widget<QPushButton>(form.cmdGo);
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    // The keypad's Enter is a different Qt key from Return, so both are tried, one click each.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks, 2);
    // The access key starts the button's animated press, which clicks it once it ends.
    QTest::keyClick(&root, Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(button->isDown());
    // The pressed state is proof enough that the access key arrived. The button is put up again
    // without waiting for the animation, so the count stays at the two Enter presses.
    button->setDown(false);

    form.cmdGo.onKeyPress = [](int& code) {
        if (code == ui::keyEnter) code = 0;
    };
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);
}

TEST_F(Binders, TimerRunsOnlyWhileEnabledWithAnInterval) {
    // A QTimer is not a widget, so widget() cannot find it; it is looked up by name among root's
    // children.
    auto* clock = root.findChild<QTimer*>("tmrTick");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->timerType(), Qt::PreciseTimer);
    int ticks = 0;
    form.tmrTick.onTimer = [&] { ++ticks; };
    form.tmrTick.setEnabled(true);
    // A QTimer with interval 0 would fire on every pass of the event loop, so the binding must not
    // start it. Setting 5 below starts it, since the control is already enabled.
    EXPECT_FALSE(clock->isActive());  // an interval of 0 keeps a timer still
    form.tmrTick.setInterval(5);
    EXPECT_TRUE(clock->isActive());
    EXPECT_EQ(clock->interval(), 5);
    // Two ticks show that the timer repeats. The wait ends as soon as they have arrived and gives
    // up after two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 2000);
    form.tmrTick.setEnabled(false);
    EXPECT_FALSE(clock->isActive());
}

TEST_F(Binders, ImageShowsAPictureAndStaysEmptyForABadFile) {
    auto folder = std::filesystem::temp_directory_path() / "orvex-desktop-image";
    std::filesystem::create_directories(folder);
    QImage face(40, 50, QImage::Format_RGB32);
    face.fill(Qt::red);
    ASSERT_TRUE(face.save(toQString((folder / "face.png").string())));
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the picture is loaded.
    std::ofstream(folder / "broken.png") << "not a picture";

    auto* picture = widget<QLabel>(form.imgFace);
    picture->setFixedSize(80, 100);
    form.imgFace.setPicture((folder / "face.png").string());
    EXPECT_FALSE(picture->pixmap().isNull());
    for (const char* bad : {"broken.png", "missing.png"}) {
        // A good picture is loaded before each bad one, so an empty label proves that the old
        // picture was removed and not merely that nothing was loaded.
        form.imgFace.setPicture((folder / "face.png").string());
        form.imgFace.setPicture((folder / bad).string());
        EXPECT_TRUE(picture->pixmap().isNull()) << bad;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(Binders, ChartShowsTimePassedAndTimeLeft) {
    form.chartETA.setValues(10, 20);
    auto* chart = widget<ChartBar>(form.chartETA);
    EXPECT_EQ(chart->passed(), 10);
    EXPECT_EQ(chart->left(), 20);
}

TEST_F(Binders, TabControlBothWays) {
    int clicks = 0;
    form.tabPages.onClick = [&] { ++clicks; };
    auto* tabs = widget<QTabWidget>(form.tabPages);
    EXPECT_EQ(tabs->tabText(1), "Two");
    form.tabPages.setTab(1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    // The count restarts here so that only the mouse click on the tab is measured, whatever setTab
    // from code may have added.
    clicks = 0;
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    EXPECT_EQ(form.tabPages.tab(), 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Binders, LineCanvasDrawsVisibleLinesInTheirColourAtFifteenTwipsAPixel) {
    // The plate's top left corner now stands for (1500, 0) in the form's twips. The line's start
    // at 1650 is therefore (1650 - 1500) / 15 = pixel 10, and its row is 300 / 15 = 20.
    setTwipsOrigin(plate, {1500, 0});
    form.linTrace.setPoints(1500 + 150, 300, 1500 + 1500, 300);  // pixels 10..100 on row 20
    // grab() paints the plate afresh on each call, so hiding the line shows at once without
    // waiting for a repaint.
    auto colourAt = [&](int x, int y) { return plate->grab().toImage().pixelColor(x, y); };
    EXPECT_EQ(colourAt(50, 20), QColor(0, 255, 0));
    EXPECT_NE(colourAt(50, 30), QColor(0, 255, 0));
    form.linTrace.setVisible(false);
    EXPECT_NE(colourAt(50, 20), QColor(0, 255, 0));
}

TEST_F(Binders, ControlsAddedAtRunTimeAreBoundOnceTheEventLoopRuns) {
    // The widget is already in the window under the right name when its control joins the form.
    // The binding is made only when events run, and after that a caption change reaches the label
    // immediately.
    auto* late = new QLabel(&root);
    late->setObjectName("lblLate");
    ui::Label lblLate(form, "lblLate", "x");
    QCoreApplication::processEvents();
    EXPECT_EQ(late->text(), "x");
    lblLate.setCaption("y");
    EXPECT_EQ(late->text(), "y");
}

TEST_F(Binders, FocusFollowsBothWays) {
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    // First from control to widget, then from widget to control. Both need the active window,
    // because hasFocus() is false in any other.
    form.txtLine.setFocus();
    EXPECT_TRUE(widget<QLineEdit>(form.txtLine)->hasFocus());
    widget<QPlainTextEdit>(form.txtMemo)->setFocus();
    EXPECT_EQ(form.focus(), &form.txtMemo);
}

TEST_F(Binders, GeometryInTwipsIsDrawnAtFifteenTwipsAPixel) {
    auto* label = new QLabel(plate);
    label->setObjectName("lblPlaced");
    ui::Label lblPlaced(form, "lblPlaced");
    QCoreApplication::processEvents();
    setTwipsOrigin(plate, {600, 300});
    // Position is taken relative to the plate's origin, size is not: (2100 - 600) / 15 = 100, (600
    // - 300) / 15 = 20, 1500 / 15 = 100 and 450 / 15 = 30.
    lblPlaced.setGeometry(2100, 600, 1500, 450);
    EXPECT_EQ(label->geometry(), QRect(100, 20, 100, 30));

    // The layout decides where the list stands, so its height is fixed through equal minimum and
    // maximum: 900 / 15 = 60 pixels.
    form.lstItems.setHeight(900);  // a widget in a layout takes only the size
    EXPECT_EQ(widget<QListWidget>(form.lstItems)->minimumHeight(), 60);
    EXPECT_EQ(widget<QListWidget>(form.lstItems)->maximumHeight(), 60);
}

}  // namespace
}  // namespace orvex::desktop
