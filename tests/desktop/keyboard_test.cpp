// The main window at work from the keyboard: a key acts only on a control the participant can see
// and use, the focus never stays on one that has gone and is always marked, and the treatment
// table shows every column.
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "desktop/binders.h"
#include "desktop/views.h"
#include "diagnosis/frmDiagnosis.h"
#include "shell/episode_run.h"

namespace orvex::desktop {
namespace {

using orvex::testing::EpisodeRun;

struct Keyboard : ::testing::Test, EpisodeRun {
    void SetUp() override {
        view.reset(createView(main()));
        start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    QPushButton* button(const char* name) { return view->findChild<QPushButton*>(name); }
    // The treatment table, shown by a first diagnosis.
    QListWidget* treatmentTable() {
        t.host.onModal("frmDiagnosis", [this](ui::Form& form) {
            auto& screen = static_cast<frmDiagnosis&>(form);
            screen.cboHypothesis[0].setText(app().model.disease.diseaseNames[0]);
            screen.cmdDiagnose.click();
        });
        main().cmdDiagnosis.click();
        QCoreApplication::processEvents();
        return view->findChild<QListWidget*>("lstTreatments");
    }

    std::unique_ptr<QWidget> view;
};

// Next Patient pressed with the space bar starts the next patient once; the keys that reach the
// button afterwards (its widget hidden for the episode) start and abort nothing.
TEST_F(Keyboard, KeysOnAHiddenNextPatientStartNothing) {
    endWith("Time End");
    QCoreApplication::processEvents();
    QPushButton* next = button("cmdNextPatient");
    ASSERT_TRUE(next->hasFocus());
    QTest::keyClick(next, Qt::Key_Space);
    QCoreApplication::processEvents();
    ASSERT_EQ(app().run.trialNumber, 2);
    ASSERT_TRUE(app().run.episode.running);
    EXPECT_FALSE(next->isVisible());
    EXPECT_NE(QApplication::focusWidget(), next);

    // Were the moderator's key taken, it would bring up the options screen.
    t.host.onModal("frmOptions", [this](ui::Form&) { options().cmdStart.click(); });
    QTest::keyClick(next, Qt::Key_Space);
    QTest::keyClick(next, Qt::Key_Return);
    QTest::keyClick(next, Qt::Key_Enter);
    QTest::keyClick(next, 'o');
    QCoreApplication::processEvents();
    EXPECT_EQ(app().run.trialNumber, 2);
    EXPECT_TRUE(app().run.episode.running);
    EXPECT_EQ(trials().size(), 2u);
    EXPECT_TRUE(trials()[1]["Result"].isNull());
}

// A focused button that is hidden or disabled gives the focus on to the next control that can
// take it, and the form's own request for the focus never lands on such a widget.
TEST_F(Keyboard, TheFocusLeavesAButtonThatIsHiddenOrDisabled) {
    main().tabOrvex.setTab(0);
    QCoreApplication::processEvents();
    for (ui::Button* control : {&main().cmdEvidence, &main().cmdNoteSymptom}) {
        SCOPED_TRACE(control->name());
        QPushButton* widget = button(control->name().c_str());
        control->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(widget->hasFocus());
        if (control == &main().cmdEvidence)
            control->setEnabled(false);
        else
            control->setVisible(false);
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_NE(focus, widget);
        EXPECT_TRUE(focus->isVisible() && focus->isEnabled());
        // The form still names the button; asking again gives it no focus.
        control->setFocus();
        QCoreApplication::processEvents();
        EXPECT_FALSE(widget->hasFocus());
    }
}

// The arrow keys in the treatment table fill the choice box as a click on the line does; the
// header line chooses nothing.
TEST_F(Keyboard, ArrowKeysInTheTreatmentTableChooseAsAClickDoes) {
    QListWidget* table = treatmentTable();
    ASSERT_TRUE(table->isVisible());
    table->setFocus();
    QCoreApplication::processEvents();
    const std::string before = main().cboTreatment.text();
    auto expectChoice = [&] {
        const int row = table->currentRow();
        const std::string chosen = row >= 1 ? app().model.treatments.treatments.at(row - 1).name
                                            : before;  // 0: the header
        EXPECT_EQ(main().cboTreatment.text(), chosen) << row;
        EXPECT_EQ(view->findChild<QComboBox*>("cboTreatment")->currentText().toStdString(), chosen)
            << row;
    };
    expectChoice();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
        const int row = table->currentRow();
        QTest::keyClick(table, key);
        QCoreApplication::processEvents();
        ASSERT_EQ(table->currentRow(), row + (key == Qt::Key_Down ? 1 : -1));
        expectChoice();
    }
}

// Wherever the focus goes in the window, a frame of the highlight colour stands round the widget
// that has it; the text of a combo box counts as the box.
TEST_F(Keyboard, TheFocusedControlIsFramed) {
    auto* mark = view->findChild<FocusMark*>();
    ASSERT_NE(mark, nullptr);
    main().tabOrvex.setTab(2);
    main().fraTreatment.setVisible(true);
    QCoreApplication::processEvents();
    auto* combo = view->findChild<QComboBox*>("cboTreatment");
    for (QWidget* widget :
         {static_cast<QWidget*>(button("cmdPrescribe")), static_cast<QWidget*>(combo->lineEdit()),
          static_cast<QWidget*>(view->findChild<QListWidget*>("lstTreatments"))}) {
        widget->setFocus();
        QCoreApplication::processEvents();
        QWidget* framed = widget == combo->lineEdit() ? combo : widget;
        SCOPED_TRACE(framed->objectName().toStdString());
        ASSERT_EQ(mark->target(), framed);
        const QRect inView(framed->mapTo(view.get(), QPoint()), framed->size());
        EXPECT_TRUE(mark->geometry().contains(inView));
        const QImage shot = view->grab().toImage();
        const QColor highlight = mark->palette().color(QPalette::Active, QPalette::Highlight);
        const QPoint edge = mark->geometry().topLeft() + QPoint(1, mark->height() / 2);
        EXPECT_EQ(shot.pixelColor(edge * shot.devicePixelRatio()), highlight);
    }
    // A hidden widget loses the frame with the focus.
    button("cmdPrescribe")->setFocus();
    main().cmdPrescribe.setVisible(false);
    QCoreApplication::processEvents();
    EXPECT_NE(mark->target(), button("cmdPrescribe"));
}

// The Clinic's table shows the hurt chances of its four diseases beside the help chances: every
// line fits the tab's width, so no scroll bar hides a column.
TEST_F(Keyboard, TheRiskTableFitsItsTabWhole) {
    ASSERT_TRUE(options().chkRisk.checked());
    QListWidget* table = treatmentTable();
    ASSERT_TRUE(table->isVisible());
    ASSERT_EQ(table->count(), 5);
    ASSERT_EQ(table->item(0)->text().count(QLatin1Char('-')), 4);
    const QFontMetricsF metrics(table->font());
    for (int i = 0; i < table->count(); ++i)
        EXPECT_LE(metrics.horizontalAdvance(table->item(i)->text()), table->viewport()->width())
            << i;
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    // Still the table's fixed-pitch font, a little smaller at most.
    EXPECT_GE(table->font().pointSizeF(), 0.75 * view->font().pointSizeF());
}

}  // namespace
}  // namespace orvex::desktop
