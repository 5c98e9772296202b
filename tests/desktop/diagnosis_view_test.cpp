// The diagnosis screen's view: every control has its widget, and a participant moves a belief
// meter with the keyboard as well as with the mouse.
#include <memory>

#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "desktop/views.h"
#include "diagnosis/frmDiagnosis.h"
#include "shell/episode_run.h"

namespace orvex::desktop {
namespace {

TEST(DiagnosisView, EveryControlHasItsWidgetAndTheArrowKeysMoveTheFocusedMeter) {
    testing::EpisodeRun r;
    r.start();
    frmDiagnosis& screen = r.app().diagnosisScreen();
    std::unique_ptr<QWidget> view(createView(screen));
    for (ui::Control* control : screen.controls()) {
        if (control->kind() == ui::Kind::Timer || control->kind() == ui::Kind::Line) continue;
        EXPECT_NE(view->findChild<QWidget*>(QString::fromStdString(control->name())), nullptr)
            << control->name();
    }

    // Two rows, so the second row's meter can move both ways.
    screen.show();
    const auto& names = r.app().model.disease.diseaseNames;
    screen.cboHypothesis[0].setText(names.at(0));
    screen.cmdAdd[0].click();
    screen.cboHypothesis[1].setText(names.at(1));
    QCoreApplication::processEvents();
    auto* meter = view->findChild<QScrollBar*>("hsbBelief(1)");
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(meter->isVisible());
    meter->setFocus();
    const int before = screen.hsbBelief[1].value();
    QTest::keyClick(meter, Qt::Key_Right);
    EXPECT_EQ(screen.hsbBelief[1].value(), before + 1);
    QTest::keyClick(meter, Qt::Key_Left);
    EXPECT_EQ(screen.hsbBelief[1].value(), before);
    EXPECT_EQ(screen.lblBelief[1].caption(),
              view->findChild<QWidget*>("lblBelief(1)")->property("text").toString().toStdString());
}

}  // namespace
}  // namespace orvex::desktop
