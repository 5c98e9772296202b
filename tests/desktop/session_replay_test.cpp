// A session recorded by the desktop program itself, driven through its widgets with its own
// timers running, plays again from its record with the same rows, and plays to its end when
// watched on the screens.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "core/convert.h"
#include "desktop/binders.h"
#include "desktop/desktop_support.h"
#include "desktop/qt_host.h"
#include "desktop/views.h"
#include "desktop/watch.h"
#include "lab/lab_study.h"
#include "screens/frmOrvex.h"

namespace orvex::desktop {
namespace {

using orvex::testing::LabRun;
using orvex::testing::LabStudy;
using orvex::testing::ScreenScript;
using orvex::testing::shownWindow;

// The pages the main window's tab control shows, in order, from the moment it is first shown:
// heard on the control itself, so a busy machine cannot make a switch go unseen, and taken from
// the same moment in the recorded run and the watched one.
class TabPages : public QObject {
public:
    TabPages() { qApp->installEventFilter(this); }
    std::vector<int> pages;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show || object->objectName() != "tabOrvex") return false;
        auto* tabs = qobject_cast<QTabWidget*>(object);
        if (!tabs || tabs == bound_) return false;
        bound_ = tabs;
        QObject::connect(tabs, &QTabWidget::currentChanged, this,
                         [this](int tab) { pages.push_back(tab); });
        return false;
    }

private:
    QPointer<QTabWidget> bound_;
};

// The desktop's own host, but a program that ends on its way fails the test: the real one ends
// with status 0, which would pass it.
class SessionHost : public QtHost {
public:
    [[noreturn]] void endProgram() override {
        std::cerr << "The program ended during the session." << std::endl;
        std::_Exit(1);
    }
};

template <class W>
W* widgetOf(const char* window, const QString& name) {
    QWidget* shown = shownWindow(window);
    W* widget = shown ? shown->findChild<W*>(name) : nullptr;
    if (!widget) ADD_FAILURE() << "no widget " << name.toStdString() << " on " << window;
    return widget;
}

void click(QWidget* widget) {
    if (widget) QTest::mouseClick(widget, Qt::LeftButton);
}

// On its round mark: a radio button takes a click only on the mark and its text, and a test
// row's button is wider than both.
void click(QRadioButton* option) {
    if (option)
        QTest::mouseClick(option, Qt::LeftButton, {},
                          QPoint(option->height() / 2, option->height() / 2));
}

// Chooses the item with the keyboard, as a participant going down a closed list does.
void choose(QComboBox* box, const QString& item) {
    if (!box) return;
    const int target = box->findText(item);
    ASSERT_GE(target, 0) << item.toStdString();
    box->setFocus();
    if (box->currentIndex() == target && box->count() > 1)
        QTest::keyClick(box, target > 0 ? Qt::Key_Up : Qt::Key_Down);
    for (int i = 0; i <= box->count() && box->currentIndex() != target; ++i)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(box->currentText(), item);
}

// Moves a belief meter to the value with its arrow keys.
void setMeter(QScrollBar* meter, int value) {
    if (!meter) return;
    meter->setFocus();
    for (int i = 0; i < 200 && meter->value() != value; ++i)
        QTest::keyClick(meter, meter->value() < value ? Qt::Key_Right : Qt::Key_Left);
    EXPECT_EQ(meter->value(), value);
}

bool diagnosisShown() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->objectName() == "frmDiagnosis" && modal->isVisible();
}

TEST(DesktopSession, ASessionPlayedOnTheScreensReplaysSameAndPlaysAgainWhenWatched) {
    LabStudy s;
    // The study's own App is not the desktop's: the desktop builds its own on its own host.
    s.app.reset();
    // The fastest clock the options offer and the shortest episode; a test result brings up
    // the diagnosis screen, and the one treatment allowed ends the episode.
    s.execute(
        "UPDATE [tblAppDefault] SET [Time] = 1, [SimRate] = 20, [DiagnoseAfterTests] = ?, "
        "[TreatmentProperty] = 1 WHERE [Setting] = 'Clinic'",
        {db::Value(true)});

    std::vector<std::string> diseases;
    std::vector<std::string> boxes;
    // The pages the main window showed, in order: the participant's tabs and the program's.
    std::vector<int> recordedTabs;
    {
        TabPages recordedPages;
        SessionHost host;
        Random random(2027);
        db::Database database(*s.backend, host);
        auto app = std::make_unique<App>(host, database, random, s.folder);
        std::vector<QPointer<QWidget>> views;
        app->onFormLoaded = [&](ui::Form& form) {
            QWidget* view = createView(form);
            host.attachView(form, view);
            views.emplace_back(view);
        };
        app->onFormUnloading = [&host](ui::Form& form) { host.dropView(form); };
        frmOrvex* main = nullptr;
        ScreenScript participant(std::chrono::seconds(20));
        auto usable = [](const char* window, const QString& name) {
            return orvex::testing::usable(window, name) != nullptr;
        };
        auto episode = [&](int trial) {
            return [&, trial] {
                if (!app->isLoaded("frmOrvex")) return false;
                main = &app->main();
                return app->run.trialNumber == trial && app->run.episode.running &&
                       !QApplication::activeModalWidget();
            };
        };
        // A tab is chosen in a step of its own, so that its page is laid out before a click
        // aims at one of its widgets.
        auto onTab = [&](const std::string& what, ScreenScript::Condition ready, int tab) {
            participant.then(what, std::move(ready), [tab] {
                auto* tabs = widgetOf<QTabWidget>("frmOrvex", "tabOrvex");
                if (!tabs || tabs->currentIndex() == tab) return;
                QTabBar* bar = tabs->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
            });
        };
        auto orderTest = [&](int row) {
            const QString option = QString("optTest(%1)").arg(row);
            participant.then(
                "test " + std::to_string(row) + " on offer",
                [=] { return usable("frmOrvex", option) && usable("frmOrvex", "cmdIssue"); },
                [=] {
                    click(widgetOf<QRadioButton>("frmOrvex", option));
                    click(widgetOf<QPushButton>("frmOrvex", "cmdIssue"));
                });
        };
        auto openDiagnosis = [&] {
            participant.then(
                "a diagnosis button",
                [=] {
                    return usable("frmOrvex", "cmdDiagnosis") || usable("frmOrvex", "cmdChange");
                },
                [] {
                    auto* open = orvex::testing::usable<QPushButton>("frmOrvex", "cmdDiagnosis");
                    click(open ? open
                               : orvex::testing::usable<QPushButton>("frmOrvex", "cmdChange"));
                });
        };
        auto hypothesis = [&](int row, int disease, int belief) {
            if (row > 0)
                click(widgetOf<QPushButton>("frmDiagnosis", QString("cmdAdd(%1)").arg(row - 1)));
            choose(widgetOf<QComboBox>("frmDiagnosis", QString("cboHypothesis(%1)").arg(row)),
                   QString::fromStdString(diseases.at(disease)));
            setMeter(widgetOf<QScrollBar>("frmDiagnosis", QString("hsbBelief(%1)").arg(row)),
                     belief);
        };
        // The episode ends with the one treatment the options allow.
        auto prescribe = [&](int episodeNumber, int treatment) {
            const std::string n = std::to_string(episodeNumber);
            onTab(
                "the treatments of episode " + n,
                [&] {
                    return main->fraTreatment.visible() && main->lstTreatments.enabled() &&
                           main->cmdPrescribe.enabled() && !QApplication::activeModalWidget();
                },
                2);
            participant.then(
                "the treatment table of episode " + n,
                [=] { return usable("frmOrvex", "lstTreatments"); },
                [=] {
                    auto* list = widgetOf<QListWidget>("frmOrvex", "lstTreatments");
                    // Its first line is the table's header.
                    ASSERT_LT(treatment + 1, list->count());
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(treatment + 1)).center());
                    click(widgetOf<QPushButton>("frmOrvex", "cmdPrescribe"));
                });
            participant.then(
                "the end of episode " + n,
                [&] {
                    return !app->run.episode.running && usable("frmOrvex", "cmdNextPatient") &&
                           !QApplication::activeModalWidget();
                },
                [=] {
                    if (episodeNumber < 3)
                        click(widgetOf<QPushButton>("frmOrvex", "cmdNextPatient"));
                });
        };

        participant.then(
            "the login screen", [=] { return usable("frmLogin", "txtName"); },
            [&] {
                QTest::keyClicks(widgetOf<QLineEdit>("frmLogin", "txtName"), "Desk Ada");
                choose(widgetOf<QComboBox>("frmLogin", "cboType"), "Clinic");
                click(widgetOf<QPushButton>("frmLogin", "cmdOk"));
            });
        participant.then(
            "the subject screen", [=] { return usable("frmNewSubject", "txtAge"); },
            [&] {
                QTest::keyClicks(widgetOf<QLineEdit>("frmNewSubject", "txtAge"), "31");
                click(widgetOf<QRadioButton>("frmNewSubject", "optFemale"));
                choose(widgetOf<QComboBox>("frmNewSubject", "boxMajor"), "Psychology");
                click(widgetOf<QPushButton>("frmNewSubject", "btnBegin"));
            });

        // Episode 1: a note typed, a test whose result brings up the diagnosis screen, two
        // hypotheses with their meters, a prescription.
        onTab("episode 1", episode(1), 0);
        participant.then(
            "the comment box", [=] { return usable("frmOrvex", "txtReasoning"); },
            [&] {
                diseases = app->model.disease.diseaseNames;
                QTest::keyClicks(widgetOf<QLineEdit>("frmOrvex", "txtReasoning"),
                                 "cough for two days");
                click(widgetOf<QPushButton>("frmOrvex", "cmdNoteSymptom"));
            });
        onTab("the tests of episode 1", episode(1), 1);
        orderTest(0);
        participant.then("the diagnosis screen after the test result", diagnosisShown, [&] {
            hypothesis(0, 1, 70);
            hypothesis(1, 0, 35);
            click(widgetOf<QPushButton>("frmDiagnosis", "cmdDiagnose"));
        });
        prescribe(1, 1);

        // Episode 2: a look at the treatments first, then the diagnosis screen opened by the
        // participant, one hypothesis.
        onTab("the treatments before the tests of episode 2", episode(2), 2);
        onTab("the tests of episode 2", episode(2), 1);
        openDiagnosis();
        participant.then("the diagnosis screen of episode 2", diagnosisShown, [&] {
            hypothesis(0, 2, 55);
            click(widgetOf<QPushButton>("frmDiagnosis", "cmdDiagnose"));
        });
        prescribe(2, 0);

        // Episode 3: a test, a commit back to the tests, a changed diagnosis cancelled, then
        // the diagnosis that goes on to the treatments.
        onTab("the tests of episode 3", episode(3), 1);
        orderTest(2);
        participant.then("the diagnosis screen after the test of episode 3", diagnosisShown, [&] {
            hypothesis(0, 0, 90);
            click(widgetOf<QPushButton>("frmDiagnosis", "cmdTests"));
        });
        onTab("the patient again", episode(3), 0);
        onTab("back at the tests", episode(3), 1);
        openDiagnosis();
        participant.then("the diagnosis screen to cancel", diagnosisShown, [&] {
            setMeter(widgetOf<QScrollBar>("frmDiagnosis", "hsbBelief(0)"), 40);
            click(widgetOf<QPushButton>("frmDiagnosis", "cmdCancel"));
        });
        onTab("the tests after the cancel", episode(3), 1);
        openDiagnosis();
        participant.then("the last diagnosis screen", diagnosisShown, [&] {
            setMeter(widgetOf<QScrollBar>("frmDiagnosis", "hsbBelief(0)"), 60);
            click(widgetOf<QPushButton>("frmDiagnosis", "cmdDiagnose"));
        });
        prescribe(3, 2);

        QTimer::singleShot(0, [&] {
            participant.start();
            runGuarded([&] { app->startup.load(); });
        });
        const bool finished = QTest::qWaitFor([&] { return participant.done(); }, 120000);
        boxes = participant.boxes;
        recordedTabs = recordedPages.pages;
        // The views go before the screens they are bound to.
        for (QPointer<QWidget>& view : views) delete view.data();
        app.reset();
        ASSERT_TRUE(finished);
    }
    // The session is what the participant did on the screens, so that "same" covers it.
    const auto trials = s.rows("SELECT [Result] FROM [dataTrial] ORDER BY [Trial]");
    ASSERT_EQ(trials.size(), 3u);
    for (const auto& trial : trials) EXPECT_FALSE(trial.at("Result").isNull());
    const std::pair<const char*, std::size_t> inputs[] = {
        {"Login", 1},  {"Note", 1},   {"Issue", 2},     {"Diagnosis", 5},
        {"Commit", 4}, {"Cancel", 1}, {"Prescribe", 3}, {"NextPatient", 2},
    };
    for (auto [action, count] : inputs)
        EXPECT_EQ(
            s.rows("SELECT 1 FROM [dataTimeline] WHERE [Action] = ?", {std::string(action)}).size(),
            count)
            << action;
    EXPECT_EQ(s.rows("SELECT 1 FROM [dataTimeline] WHERE [Action] = 'Diagnosis' AND [Input] = "
                     "'forced'")
                  .size(),
              2u);
    // Every tab the participant clicked, and none of the program's own switches (to the
    // patient for each new one, to the tests or the treatments after each commit).
    std::vector<std::pair<std::int64_t, std::string>> tabs;
    for (const auto& row : s.rows("SELECT [Trial], [Input] FROM [dataTimeline] WHERE [Action] = "
                                  "'Tab' ORDER BY [Step]"))
        tabs.emplace_back(row.at("Trial").integer(), row.at("Input").text());
    const std::vector<std::pair<std::int64_t, std::string>> clicked = {
        {1, "Tests"}, {2, "Treatments"}, {2, "Tests"}, {3, "Tests"}, {3, "Patient"}, {3, "Tests"}};
    EXPECT_EQ(tabs, clicked);
    EXPECT_EQ(s.rows("SELECT 1 FROM [dataTreatments]").size(), 3u);
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(),
                            [](const std::string& box) { return box.rfind("Results: ", 0) == 0; }),
              3);

    LabRun replay = s.lab({"replay"});
    EXPECT_EQ(replay.exit, 0) << replay.out << replay.err;
    EXPECT_NE(replay.out.find("Desk Ada session 1 (Clinic, trials 1-3): same"), std::string::npos)
        << replay.out << replay.err;

    // Watched on the screens, the session plays to its end and the program ends well: a box
    // would be the program ending on an error, which ends the test program too. The watch shows
    // the pages the participant saw, and the last screen (the third episode's score) stays for
    // the final pause, a twentieth of two seconds at speed 20, unless the viewer closes it.
    struct Watch {
        TabPages tabs;
        int scores = 0;  // how often the score frame appeared
        bool scoreShown = false;
        QElapsedTimer clock;
        qint64 lastScoreAt = 0;
        qint64 closeAfterLastScore = -1;  // ms, or never
        int closeAtScore = 3;             // the score frame the viewer closes on (the last)
        std::vector<qint64> scoreHeld;    // ms each score frame stayed, in order
    };
    // Sees the score frame shown and hidden however briefly, and from the first time, on the
    // frame's own events: a poll could miss one on a busy machine.
    class ScoreTimes : public QObject {
    public:
        explicit ScoreTimes(Watch& w) : w_(w) { qApp->installEventFilter(this); }

    protected:
        bool eventFilter(QObject* object, QEvent* event) override {
            if (object->objectName() != "fraScore" || !object->isWidgetType()) return false;
            if (event->type() == QEvent::Show && !w_.scoreShown) {
                w_.scoreShown = true;
                ++w_.scores;
                w_.lastScoreAt = w_.clock.elapsed();
            }
            if (event->type() == QEvent::Hide && w_.scoreShown) {
                w_.scoreShown = false;
                w_.scoreHeld.push_back(w_.clock.elapsed() - w_.lastScoreAt);
            }
            return false;
        }

    private:
        Watch& w_;
    };
    auto watch = [&s](Watch& w, const std::vector<std::string>& words, std::string& said) {
        w.clock.start();
        ScoreTimes times(w);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&w] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::cerr << "Box while watching: " << box->text().toStdString() << std::endl;
                box->button(QMessageBox::Ok)->click();
            }
            QWidget* main = shownWindow("frmOrvex");
            if (!main) return;
            if (w.scoreShown && w.scores == w.closeAtScore && w.closeAfterLastScore >= 0 &&
                w.clock.elapsed() - w.lastScoreAt >= w.closeAfterLastScore)
                main->close();
        });
        poll.start(5);
        std::stringstream err;
        std::streambuf* was = std::cerr.rdbuf(err.rdbuf());
        const int status = watchSession(s.folder, words);
        std::cerr.rdbuf(was);
        said = err.str();
        return status;
    };

    Watch played;
    std::string said;
    EXPECT_EQ(watch(played, {"--replay", "Desk Ada", "--speed", "20"}, said), 0) << said;
    const qint64 held = played.clock.elapsed() - played.lastScoreAt;
    EXPECT_NE(said.find("the session was played to its end"), std::string::npos) << said;
    EXPECT_GE(played.scores, 1);
    EXPECT_GE(held, 80);
    // The pages change as the participant saw them change.
    ASSERT_GE(recordedTabs.size(), 9u);
    EXPECT_EQ(played.tabs.pages, recordedTabs);

    // Closed by the viewer during the final pause (a second at speed 2), the watch ends there.
    Watch closed;
    closed.closeAfterLastScore = 50;
    EXPECT_EQ(watch(closed, {"--replay", "Desk Ada", "--speed", "2"}, said), 0) << said;
    EXPECT_NE(said.find("the session was played to its end"), std::string::npos) << said;
    EXPECT_EQ(closed.scores, 3);
    EXPECT_LT(closed.clock.elapsed() - closed.lastScoreAt, 600);

    // The participant looked at the first episode's score for 40 s more: every row from the
    // first Next Patient on happened that much later. At speed 20 the score stays at least
    // those 40 s / 20, and not much longer than the recorded stretch.
    const auto next = s.rows(
        "SELECT min([Step]) AS [Step] FROM [dataTimeline] WHERE [Action] = "
        "'NextPatient'");
    ASSERT_EQ(next.size(), 1u);
    const std::int64_t nextStep = next.at(0).at("Step").integer();
    const auto recordedTimes = s.rows("SELECT [Step], [TimeUtc] FROM [dataTimeline]");
    for (const auto& row : recordedTimes) {
        if (row.at("Step").integer() < nextStep) continue;
        const auto at = parseUtcText(row.at("TimeUtc").text());
        ASSERT_TRUE(at) << row.at("TimeUtc").text();
        s.execute("UPDATE [dataTimeline] SET [TimeUtc] = ? WHERE [Step] = ?",
                  {utcText(*at + std::chrono::seconds(40)), row.at("Step")});
    }
    Watch looked;
    EXPECT_EQ(watch(looked, {"--replay", "Desk Ada", "--speed", "20"}, said), 0) << said;
    EXPECT_NE(said.find("the session was played to its end"), std::string::npos) << said;
    ASSERT_FALSE(looked.scoreHeld.empty());
    EXPECT_GE(looked.scoreHeld.front(), 2000);
    EXPECT_LT(looked.scoreHeld.front(), 3500);

    // Closed while the first score waits its recorded time, the watch ends there, quietly.
    Watch left;
    left.closeAtScore = 1;
    left.closeAfterLastScore = 200;
    EXPECT_EQ(watch(left, {"--replay", "Desk Ada", "--speed", "20"}, said), 0) << said;
    EXPECT_NE(said.find("the watch was closed before the session's end"), std::string::npos)
        << said;
    EXPECT_EQ(left.scores, 1);
    EXPECT_LT(left.clock.elapsed() - left.lastScoreAt, 1500);

    // Rows kept without real times, or all at one time, pace nothing: the same score goes by
    // at the ticks' pace alone.
    const char* const timeless[] = {"UPDATE [dataTimeline] SET [TimeUtc] = NULL",
                                    "UPDATE [dataTimeline] SET [TimeUtc] = '2026-12-31T23:00:00Z'"};
    for (const char* sql : timeless) {
        s.execute(sql);
        Watch quick;
        EXPECT_EQ(watch(quick, {"--replay", "Desk Ada", "--speed", "20"}, said), 0) << said;
        EXPECT_NE(said.find("the session was played to its end"), std::string::npos) << said;
        ASSERT_FALSE(quick.scoreHeld.empty()) << sql;
        EXPECT_LT(quick.scoreHeld.front(), 1000) << sql;
    }
}

}  // namespace
}  // namespace orvex::desktop
