// The views of the system's screens: every control has its widget, the groups of the options
// screen, the login flow, the window-frame close of each dialog, the tabs and the health monitor.
#include <filesystem>
#include <iostream>
#include <memory>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>

#include <QRadioButton>

#include <QPlainTextEdit>

#include "desktop/binders.h"
#include "desktop/desktop_support.h"
#include "desktop/qt_host.h"
#include "desktop/views.h"
#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "shell/frmSplash.h"
#include "support/test_app.h"

namespace orvex::desktop {
namespace {

using orvex::testing::TestApp;
using orvex::testing::whenMessageBoxOpens;

// Looks up each control by the kind of thing that stands for it. A timer becomes a QTimer, which
// is no widget; a line has no object of its own and is asked of the canvases; the other kinds need
// a widget with the control's name.
void expectEveryControlShown(ui::Form& form, QWidget* view) {
    const auto canvases = view->findChildren<LineCanvas*>();
    for (ui::Control* control : form.controls()) {
        const QString name = toQString(control->name());
        if (control->kind() == ui::Kind::Timer) {
            EXPECT_NE(view->findChild<QTimer*>(name), nullptr) << control->name();
        } else if (control->kind() == ui::Kind::Line) {
            // One canvas that draws the line is enough, whichever it is.
            EXPECT_TRUE(std::any_of(canvases.begin(), canvases.end(), [&](LineCanvas* canvas) {
                return canvas->draws(*control);
            })) << control->name();
        } else {
            EXPECT_NE(view->findChild<QWidget*>(name), nullptr) << control->name();
        }
    }
}

TEST(Views, EveryControlOfEveryScreenHasItsWidget) {
    TestApp t;
    App& app = *t.app;
    // The list is typed as ui::Form* because the five screens are of different classes.
    for (ui::Form* form : std::initializer_list<ui::Form*>{
             &app.splash(), &app.login(), &app.newSubject(), &app.options(), &app.main()}) {
        SCOPED_TRACE(form->name());
        // createView() hands over a view that the caller must delete. Declared after t, it goes at
        // the end of each round, while the form it is bound to still exists.
        std::unique_ptr<QWidget> view(createView(*form));
        EXPECT_EQ(view->objectName(), toQString(form->name()));
        EXPECT_EQ(view->windowTitle(), toQString(form->caption()));
        expectEveryControlShown(*form, view.get());
    }
}

TEST(Views, OptionsAreGroupedAsTheirFrames) {
    TestApp t;
    frmOptions& options = t.app->options();
    std::unique_ptr<QWidget> view(createView(options));
    // The last two rows are frames within a frame, so the nesting is checked as well as the
    // controls.
    const std::pair<ui::Control*, ui::Frame*> placed[] = {
        {&options.txtInitScore, &options.fraScoring},
        {&options.chkCycle, &options.fraPatients},
        {&options.chkYoke, &options.fraDiagnosis},
        {&options.chkFeedbackSymptom, &options.fraFeedback},
        {&options.chkRisk, &options.fraTreatments},
        {&options.chkBaseRates, &options.fraViewable},
        {&options.hsbRate, &options.fraTime},
        {&options.txtTime[1], &options.fraTime},
        {&options.cmdStart, &options.fraTime},
        {&options.fraScoring, &options.fraExperiment},
        {&options.fraViewable, &options.fraExperiment},
    };
    for (auto [control, frame] : placed) {
        auto* widget = view->findChild<QWidget*>(toQString(control->name()));
        ASSERT_NE(widget, nullptr) << control->name();
        // The direct parent is compared: a control placed straight on fraExperiment would fail
        // although it is still somewhere inside the right screen.
        EXPECT_EQ(widget->parentWidget()->objectName(), toQString(frame->name()))
            << control->name();
    }
    EXPECT_EQ(view->findChild<QGroupBox*>("fraTime")->title(), "Time Parameters");
    EXPECT_EQ(view->findChild<QCheckBox*>("chkOptionsFrequency")->text(),
              "Show options after each patient");
}

TEST(Views, TypingALoginNameEnablesOk) {
    TestApp t;
    std::unique_ptr<QWidget> view(createView(t.app->login()));
    t.app->login().show();
    auto* ok = view->findChild<QPushButton*>("cmdOk");
    auto* name = view->findChild<QLineEdit*>("txtName");
    EXPECT_FALSE(ok->isEnabled());
    // Two blanks are no name and leave OK disabled, yet they are kept: after "Smith" the control
    // holds "  Smith", untrimmed.
    QTest::keyClicks(name, "  ");
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(name, "Smith");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(t.app->login().txtName.text(), "  Smith");
}

// Login and options ignore the close and stay visible, both as widget and as form; the subject
// screen gives way.
TEST(Views, ClosingADialogThroughItsFrame) {
    TestApp t;
    App& app = *t.app;
    for (ui::Form* form : std::initializer_list<ui::Form*>{&app.login(), &app.options()}) {
        std::unique_ptr<QWidget> view(createView(*form));
        form->show();
        view->close();
        EXPECT_TRUE(view->isVisible()) << form->name();
        EXPECT_TRUE(form->visible()) << form->name();
    }
    // The subject screen takes it as Cancel.
    frmNewSubject& subject = app.newSubject();
    std::unique_ptr<QWidget> view(createView(subject));
    subject.show();
    view->close();
    // The form is unloaded, but the test goes on to read subjectRecorded from it, so it relies on
    // the object outliving its unloading.
    EXPECT_FALSE(app.isLoaded("frmNewSubject"));
    EXPECT_FALSE(subject.subjectRecorded);
    EXPECT_FALSE(view->isVisible());
}

// Fixture with the main window shown and its health monitor looked up. The members depend on their
// order: main refers into t, and view, declared later, is destroyed before the form it displays.
class MainViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.reset(createView(main));
        main.show();
        // Colours, sizes and positions are read from the real window, so the tests wait until it
        // is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        monitor = view->findChild<QWidget*>("healthMonitor");
        ASSERT_NE(monitor, nullptr);
    }

    // A point of the form in twips, as a pixel of the monitor.
    QColor monitorColour(int x, int y) {
        // The monitor's origin in twips is taken off before the conversion. At 15 twips to the
        // pixel, a point 1500 twips right of that origin is pixel column 100.
        const QPoint origin = twipsOrigin(monitor);
        return monitor->grab().toImage().pixelColor(twipsToPixels(x - origin.x()),
                                                    twipsToPixels(y - origin.y()));
    }

    TestApp t;
    frmOrvex& main = t.app->main();
    std::unique_ptr<QWidget> view;
    QWidget* monitor = nullptr;
};

TEST_F(MainViewTest, HealthTraceSegmentsCreatedLaterAreDrawnOnTheBlackPlot) {
    const ui::Label& screen = main.lblHealthScreen;
    // The probe point lies a third of the way across at half height, on the path of the line drawn
    // below but away from its ends.
    const int middle = screen.top() + screen.height() / 2, x = screen.left() + screen.width() / 3;
    EXPECT_EQ(monitorColour(x, middle), QColor(Qt::black));

    // The line is made after createView() has built the canvas, so the view has to take it up
    // while running. Pure green reads the same in RGB and BGR order, so this test does not tell
    // the two apart.
    auto segment = std::make_unique<ui::Line>(main, "linHealth0000", 0x00FF00);
    QCoreApplication::processEvents();
    segment->setPoints(screen.left(), middle, screen.left() + screen.width(), middle);
    EXPECT_EQ(monitorColour(x, middle), QColor(0, 255, 0));
    // Hiding must repaint too: the same pixel goes back to black while the line object still
    // exists.
    segment->setVisible(false);
    EXPECT_EQ(monitorColour(x, middle), QColor(Qt::black));
}

TEST_F(MainViewTest, SymptomListHeightsInTwipsAndTheFeedbackOverTheTabs) {
    main.fraSymptoms.setHeight(3615);
    main.lstSymptoms.setHeight(2400);
    // 3615 / 15 = 241 and 2400 / 15 = 160. The maximum is compared, as it is set from the control,
    // while the layout may give a widget less.
    EXPECT_EQ(view->findChild<QWidget*>("fraSymptoms")->maximumHeight(), 241);
    EXPECT_EQ(view->findChild<QListWidget*>("lstSymptoms")->maximumHeight(), 160);

    main.fraFeedback.setVisible(true);
    QCoreApplication::processEvents();
    auto* feedback = view->findChild<QWidget*>("fraFeedback");
    EXPECT_TRUE(feedback->isVisible());
    // Equal geometry means that the feedback covers the tabs exactly; it compares like with like
    // as long as both have the same parent.
    EXPECT_EQ(feedback->geometry(), view->findChild<QWidget*>("tabOrvex")->geometry());
}

TEST_F(MainViewTest, NotesAndTreatmentWidgetsForMouseAndKeyboard) {
    auto* intro = view->findChild<QPlainTextEdit*>("txtIntro");
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->isReadOnly());
    // Being read-only must not cost the keyboard selection, or the notes could be marked with the
    // mouse alone.
    EXPECT_TRUE(intro->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_EQ(view->findChild<QListWidget*>("lstSymptoms")->selectionMode(),
              QAbstractItemView::MultiSelection);
    auto* table = view->findChild<QListWidget*>("lstTreatments");
    // The dotted columns line up only when every character is as wide as the next.
    const QFontMetrics metrics(table->font());
    // The dot is among the narrowest characters of a proportional font and W among the widest, so
    // equal widths show a fixed-pitch font.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("......")),
              metrics.horizontalAdvance(QStringLiteral("WWWWWW")));
    EXPECT_GE(table->font().pointSizeF(), view->font().pointSizeF());
    // In a Qt button text the ampersand is not shown: it makes the A the shortcut letter.
    EXPECT_EQ(view->findChild<QPushButton*>("cmdEvidence")->text(), "&Add Symptom ==>");

    // A double click on a test row reaches its handler.
    int doubleClicked = -1;
    main.optTest[2].onDblClick = [&] { doubleClicked = 2; };
    auto* option = view->findChild<QRadioButton*>("optTest(2)");
    // The tab is switched and laid out before the row's height is read for the click point.
    main.tabOrvex.setTab(1);
    QCoreApplication::processEvents();
    // A radio button reacts on its indicator and text, not on the empty space after them, so the
    // click goes 6 pixels from the left edge.
    const QPoint at(6, option->height() / 2);
    QTest::mouseClick(option, Qt::LeftButton, {}, at);
    QTest::mouseDClick(option, Qt::LeftButton, {}, at);
    EXPECT_EQ(doubleClicked, 2);
    // The double click must leave the option chosen.
    EXPECT_TRUE(main.optTest[2].value());
}

// A tab the participant clicks reaches the control as the user's choice; the system's own
// switch reaches the widget and is no choice; a click while a wait freezes the run is refused,
// and the widget goes back to the page the control shows.
TEST_F(MainViewTest, AClickedTabIsTheUsersChoiceAndARefusedOneGoesBack) {
    main.tabOrvex.setVisible(true);
    QCoreApplication::processEvents();
    std::vector<int> chosen;
    main.tabOrvex.onChoose = [&](int tab) { chosen.push_back(tab); };
    auto* tabs = view->findChild<QTabWidget*>("tabOrvex");
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    auto clickTab = [&](int tab) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    };
    clickTab(1);
    EXPECT_EQ(main.tabOrvex.tab(), 1);
    main.tabOrvex.setTab(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->currentIndex(), 2);
    {
        ui::Host::Freeze freeze(t.host);
        clickTab(0);
        EXPECT_EQ(main.tabOrvex.tab(), 2);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(chosen, std::vector<int>{1});
}

// The end of an episode puts the focus on "Next Patient", whatever held it before: a widget the
// form does not know, or a question box that was open while the episode ended.
TEST_F(MainViewTest, NextPatientTakesTheFocusTheFormGivesIt) {
    view->activateWindow();
    // Qt gives the keyboard focus to a widget of the active window, so without this wait
    // hasFocus() could be false for reasons outside the form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* next = view->findChild<QPushButton*>("cmdNextPatient");
    // Visible first, then the focus: a hidden widget cannot hold it.
    auto endEpisode = [&] {
        main.cmdNextPatient.setVisible(true);
        main.cmdNextPatient.setFocus();
    };
    endEpisode();
    ASSERT_TRUE(next->hasFocus());

    // The participant moves on to the tab bar, which has no control, and the next episode ends.
    view->findChild<QTabBar*>()->setFocus();
    main.cmdNextPatient.setVisible(false);
    // As far as the form knows, cmdNextPatient may still have the focus from the first round. A
    // setFocus() skipped because nothing seems to have changed would leave the focus on the tab
    // bar and fail here.
    endEpisode();
    EXPECT_TRUE(next->hasFocus());

    // The moderator's question is open on the symptom notes while the episode ends.
    main.cmdNextPatient.setVisible(false);
    // Gives the main window another focus widget, the one Qt would return to when the box closes.
    main.cmdRemove.setFocus();
    QtHost host;
    // The episode ends while the box is the active window, so the focus is requested in a window
    // that cannot have it yet. It must be remembered and take effect after "No" closes the box.
    whenMessageBoxOpens([&](QMessageBox* box) {
        endEpisode();
        box->button(QMessageBox::No)->click();
    });
    host.messageBox("End current patient and bring up options menu?", ui::Buttons::YesNo,
                    ui::Icon::Question, "Open Options");
    // The return of activation and focus to the main window may still be queued when messageBox()
    // comes back.
    QCoreApplication::processEvents();
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), next);
}

// The states of the main window around an episode, as the screen reset and the feedback leave
// it: during an episode, after one, and after an aborted one (the notes stay tall).
struct WindowState {
    const char* name;
    int frameHeight, listHeight;
    bool ended;
};
// In pixels the tall state is 6375 / 15 = 425 and 5130 / 15 = 342, the short one 241 and 160. The
// last row repeats the first, so the way back from an aborted episode is tested too.
const WindowState windowStates[] = {{"episode", 6375, 5130, false},
                                    {"ended", 3615, 2400, true},
                                    {"aborted", 6375, 5130, true},
                                    {"next episode", 6375, 5130, false}};

// Puts the form into one state through its controls alone and lets the layout settle, so the
// caller can measure at once.
void enter(frmOrvex& main, const WindowState& state) {
    for (ui::Control* panel :
         std::initializer_list<ui::Control*>{&main.fraStatus, &main.tabOrvex, &main.fraSymptoms})
        panel->setVisible(true);  // as after login
    main.fraSymptoms.setHeight(state.frameHeight);
    main.lstSymptoms.setHeight(state.listHeight);
    main.fraScore.setVisible(state.ended);
    main.fraFeedback.setVisible(state.ended);
    main.cmdNextPatient.setVisible(state.ended);
    main.cmdViewNorm.setVisible(state.ended);
    QCoreApplication::processEvents();
}

TEST_F(MainViewTest, TheWindowFitsA1366By768ScreenInEveryStateAndNeverGrows) {
    enter(main, windowStates[0]);
    // Size and monitor position of the first state are the yardstick for the whole round; a shift
    // of one pixel in a later state fails.
    const QSize first = view->size();
    const QPoint monitorAt = monitor->mapTo(view.get(), QPoint());
    // The window frame of the desktop takes some 40 pixels of the 768.
    EXPECT_LE(first.height(), 720);
    EXPECT_LE(first.width(), 1366);
    for (const WindowState& state : windowStates) {
        SCOPED_TRACE(state.name);
        enter(main, state);
        EXPECT_EQ(view->size(), first);
        EXPECT_EQ(monitor->mapTo(view.get(), QPoint()), monitorAt);
        // childrenRect() leaves out hidden children, so each state is judged by what it shows.
        EXPECT_TRUE(view->rect().contains(view->childrenRect()));
        // A window held at a fixed size could be smaller than its contents need; this makes sure
        // that the constant size is not bought by squeezing them.
        EXPECT_GE(view->height(), view->minimumSizeHint().height());
        auto* next = view->findChild<QPushButton*>("cmdNextPatient");
        // The button sits inside other widgets, so its corner is mapped to the window before the
        // comparison; its own geometry() would be relative to its parent.
        if (state.ended) {
            EXPECT_TRUE(
                view->rect().contains(QRect(next->mapTo(view.get(), QPoint()), next->size())));
        }
        auto* comments = view->findChild<QWidget*>("fraComments");
        // The comments have to be in view during an episode; once it has ended no place is asked
        // of them.
        if (!state.ended) {
            EXPECT_TRUE(view->rect().contains(
                QRect(comments->mapTo(view.get(), QPoint()), comments->size())));
        }
    }
}

// The text a label shows, as the rectangle it takes in its parent.
QRect inkOf(const QLabel* label) {
    const QFontMetrics metrics(label->font());
    const QStringList lines = label->text().split('\n');
    int width = 0;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    // contentsRect() is in the label's own coordinates; moved by pos() it can be compared with
    // labels of the same parent.
    const QRect inside = label->contentsRect().translated(label->pos());
    return {inside.left(), inside.top(), width, int(lines.size()) * metrics.lineSpacing()};
}

TEST_F(MainViewTest, EveryFeedbackAndScoreLabelIsWholeAndApartFromItsNeighbours) {
    enter(main, windowStates[1]);
    // Sample texts of realistic length, set straight into the labels with nothing computed. They
    // agree where they can: a diff of 0.88 in the formula gives 100 - 100 * 0.12 * 0.12 = 98.56,
    // shown as 99, and 12000 - 699 = 11301.
    const std::pair<ui::Label*, const char*> texts[] = {
        {&main.lblFinalDiagnosis, "Bronchitis"},
        {&main.lblAnswer, "Bronchitis"},
        {&main.lblDiagnosisBelief, "0.35"},
        {&main.lblDiseaseBelief, "1.00"},
        {&main.lblDiagNormalized, "0.35"},
        {&main.lblDiseaseNormalized, "1.00"},
        {&main.lblDiagChance, "0.12"},
        {&main.lblDiseaseChance, "0.88"},
        {&main.tagTreatment, "Last Treatment:"},
        {&main.lblYourTreatment, "Rest and Fluids"},
        {&main.lblBestTreatment, "Rest and Fluids"},
        {&main.lblYourHeal, "0.40"},
        {&main.lblActualHeal, "0.75"},
        {&main.lblYourHurt, "0.20"},
        {&main.lblActualHurt, "0.05"},
        {&main.lblDiff, "0.88"},
        {&main.lblPenalty, "100"},
        {&main.lblEndSvD,
         "  B      S      I      P      \r\n0.90 0.30 0.80 0.20 \r\n"
         "0.60 0.95 0.85 0.40 \r\n0.50 0.20 0.10 0.70 \r\n"},
        {&main.lblAllTests, "Sore Throat\r\nChest Pain\r\nCongestion\r\n\r\n"},
        {&main.lblTestResults, "\r\nPresent\r\nAbsent\r\nPresent\r\n"},
        {&main.lblPrevious, "12000"},
        {&main.lblDiffScore, "0.88"},
        {&main.tagPenaltyCalc, "100 - [100 * (1- diff) \xC2\xB2]"},
        {&main.lblPenaltyCalc, "99"},
        {&main.lblTestCount, "6"},
        {&main.lblTestFactor, "x -100"},
        {&main.lblTestScore, "600"},
        {&main.lblEndHealth, "100.0"},
        {&main.lblHealthFactor, "x 10 ="},
        {&main.lblHealthScore, "1000"},
        {&main.lblScoreChange, "-699"},
        {&main.lblNewScore, "11301"},
    };
    for (auto [label, text] : texts) label->setCaption(text);
    // Several rounds, because one layout pass can post the request for the next in a nested frame.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

    for (const char* frameName : {"fraFeedback", "fraScore"}) {
        auto* frame = view->findChild<QWidget*>(frameName);
        const auto labels = frame->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            // Hidden and empty labels take no visible room, so they may lie anywhere.
            if (!label->isVisible() || label->text().isEmpty()) continue;
            SCOPED_TRACE(label->objectName().toStdString());
            const QRect ink = inkOf(label);
            // The measured text is compared with the room inside the label: a label may be well
            // placed in its frame and still cut its text off.
            EXPECT_LE(ink.width(), label->contentsRect().width());
            EXPECT_LE(ink.height(), label->contentsRect().height());
            EXPECT_TRUE(frame->rect().contains(label->geometry()));
            // A caption and the value beside it stay a blank apart.
            const int blank = QFontMetrics(label->font()).horizontalAdvance(' ');
            for (QLabel* other : labels) {
                if (other != label && other->isVisible() && !other->text().isEmpty()) {
                    EXPECT_FALSE(ink.adjusted(-blank, 0, blank, 0).intersects(inkOf(other)))
                        << other->objectName().toStdString();
                }
            }
        }
    }
    // Captions over their columns, and "Diff" and "Penalty" with their values in two columns.
    auto x = [&](const char* name) { return view->findChild<QLabel*>(name)->x(); };
    EXPECT_EQ(x("tagFinalDiagnosis"), x("lblFinalDiagnosis"));
    EXPECT_EQ(x("tagFinalDiagnosis"), x("lblYourHurt"));
    EXPECT_EQ(x("tagAnswer"), x("lblAnswer"));
    EXPECT_EQ(x("tagAnswer"), x("lblActualHurt"));
    EXPECT_EQ(x("tagDiff"), x("tagPenalty"));
    EXPECT_EQ(x("lblDiff"), x("lblPenalty"));
}

// The top pixel row of each line of text drawn in a column of an image.
std::vector<int> lineTops(const QImage& image, QRect column) {
    std::vector<int> tops;
    bool inLine = false;
    // bottom() and right() of a QRect are the last row and column inside it, hence the <= in both
    // loops.
    for (int y = column.top(); y <= column.bottom(); ++y) {
        bool ink = false;
        for (int x = column.left(); x <= column.right() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink && !inLine) tops.push_back(y);
        inLine = ink;
    }
    return tops;
}

TEST_F(MainViewTest, EachTestResultStandsOnTheLineOfItsTestAndItsSymptomRow) {
    enter(main, windowStates[1]);
    main.lblEndSvD.setCaption(
        "  B      S      I      \r\n0.90 0.30 0.80 \r\n0.60 0.95 0.85 \r\n"
        "0.50 0.20 0.10 \r\n");
    main.lblAllTests.setCaption("Fever\r\nRash\r\nHeadache\r\n\r\n");
    // This caption opens with an empty line and the test names do not, so the results label has to
    // start one line higher for the rows to meet.
    main.lblTestResults.setCaption("\r\nPresent\r\nAbsent\r\nPresent\r\n");
    QCoreApplication::processEvents();
    auto* frame = view->findChild<QWidget*>("fraFeedback");
    // One picture of the whole frame serves the three labels, so their line tops share one scale;
    // the labels' geometry() fits it when they are direct children of the frame.
    const QImage image = frame->grab().toImage();
    auto tops = [&](const char* name) {
        return lineTops(image, view->findChild<QLabel*>(name)->geometry());
    };
    const std::vector<int> names = tops("lblAllTests"), results = tops("lblTestResults"),
                           table = tops("lblEndSvD");
    // The counts are asserted before the loop indexes the vectors. The blank lines in the captions
    // do not count, which leaves three, three and four.
    ASSERT_EQ(names.size(), 3u);
    ASSERT_EQ(results.size(), 3u);
    ASSERT_EQ(table.size(), 4u);  // the initials, then a row per symptom
    for (std::size_t i = 0; i < 3; ++i) {
        // One pixel of tolerance, since letters and digits need not start at the same height. For
        // i = 0 "Fever" is compared with the first "Present", and that with the row "0.90 0.30
        // 0.80", which is table[1] because table[0] holds the initials.
        EXPECT_NEAR(names[i], results[i], 1) << i;
        EXPECT_NEAR(results[i], table[i + 1], 1) << i;
    }
}

// The diagnosis screen leaves the test rows in sight: below them when it fits there, else on
// their right, else on their left, always within the screen.
TEST(Placement, ClearOfTheRowsWithinTheScreen) {
    // The expected points keep 8 pixels from the rows: below is 150 + 260 + 8 = 418, on the right
    // 10 + 560 + 8 = 578. A height of 330 ends at 748 and fits above 768, while 400 would end at
    // 818. In the narrower room a width of 500 ends exactly at 1078 and 510 does not fit, so the
    // last resort is 768 - 400 = 368.
    const QRect screen(0, 0, 1366, 768), tests(10, 150, 560, 260);
    struct {
        QSize size;
        QRect room;
        QPoint at;
    } cases[] = {
        {{720, 330}, screen, {10, 418}},               // below
        {{720, 400}, screen, {578, 150}},              // too tall below: on the right
        {{720, 400}, {400, 0, 966, 768}, {578, 150}},  // the room starts further right
        {{500, 400}, {0, 0, 1078, 768}, {578, 150}},   // on the right, just
        {{510, 400}, {0, 0, 1078, 768}, {10, 368}},    // nowhere clear: as near below as may be
        {{720, 330}, {0, 30, 1366, 738}, {10, 418}},   // a panel above the free area
    };
    for (const auto& c : cases) {
        const QPoint at = placeClearOf(tests, c.size, c.room);
        EXPECT_EQ(at, c.at) << c.size.width() << "x" << c.size.height();
        EXPECT_TRUE(c.room.contains(QRect(at, c.size)) || c.size.width() > c.room.width())
            << c.size.width() << "x" << c.size.height();
    }
    // Neither fits on the right of a narrow screen: the left.
    EXPECT_EQ(placeClearOf({700, 100, 300, 500}, {400, 400}, {0, 0, 1100, 700}), QPoint(292, 100));
}

TEST(MainViewDeathTest, ClosingTheMainWindowEndsTheProgramAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child builds its own App on a real QtHost, so the close takes the same way as in the
    // program. It must exit with code 0 from within close(). Ending there skips the destructors of
    // the locals, which is why the folder is removed by hand beforehand and the view needs no
    // owner.
    EXPECT_EXIT(
        {
            TestApp t;
            QtHost host;
            db::Database database(*t.backend, host);
            App app(host, database, t.random, t.folder);
            QWidget* view = createView(app.main());
            app.main().show();
            std::filesystem::remove_all(t.dir);  // nothing of the run is left behind
            view->close();
            std::cerr << "still running" << std::endl;
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvex::desktop
