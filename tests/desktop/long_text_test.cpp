// Texts far longer than their labels (a 10,000-character login name) and the terminal at start:
// the controls stay on screen, the text stays whole, and Qt has nothing to warn about.
#include <filesystem>
#include <memory>

#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "desktop/runtime_folder.h"
#include "desktop/view_kit.h"
#include "desktop/views.h"
#include "screens/frmOrvex.h"
#include "shell/frmNewSubject.h"
#include "support/test_app.h"

namespace orvex::desktop {
namespace {

using orvex::testing::TestApp;

// Ten thousand of the widest letter, so a label that asked for room for its full text would need
// far more pixels than a screen has.
const std::string longName(10000, 'W');

// The view's width as its layout asks for it, with the label showing `caption`.
int widthWith(ui::Label& label, QWidget* view, const std::string& caption) {
    label.setCaption(caption);
    // Pending layout work runs before adjustSize(), which would otherwise measure the view by its
    // former size hint.
    QApplication::processEvents();
    view->adjustSize();
    return view->width();
}

TEST(LongTexts, ALongLoginNameKeepsTheSubjectScreensButtonsOnScreen) {
    TestApp t;
    frmNewSubject& form = t.app->newSubject();
    std::unique_ptr<QWidget> view(createView(form));
    view->show();
    const int shortWidth = widthWith(form.lblLogin, view.get(), "jo");
    const int longWidth = widthWith(form.lblLogin, view.get(), longName);
    // The 400 pixels leave the label some room to grow; the unshortened name would need many times
    // that.
    EXPECT_LT(longWidth, shortWidth + 400);
    for (const char* name : {"btnBegin", "btnCancel"}) {
        auto* button = view->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        // geometry() is relative to the button's parent, so the comparison with the view's rect
        // needs both buttons to be direct children of the view.
        EXPECT_TRUE(view->rect().contains(button->geometry())) << name;
    }
    auto* label = view->findChild<ElidingLabel*>("lblLogin");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().size(), 10000);  // whole; only the display is shortened
    EXPECT_LT(label->shownText().size(), 1000);
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026)));
}

TEST(LongTexts, ALongWelcomeDoesNotWidenTheMainWindow) {
    TestApp t;
    frmOrvex& main = t.app->main();
    std::unique_ptr<QWidget> view(createView(main));
    view->show();
    auto* panel = view->findChild<QWidget*>("fraStatus");
    ASSERT_NE(panel, nullptr);
    // Called for its effect here: it sets the caption and resizes the view, and the sizes are then
    // read from view and panel.
    widthWith(main.lblWelcome, view.get(), "Hello Dr. jo");
    const int shortWindow = view->width(), shortPanel = panel->width();
    widthWith(main.lblWelcome, view.get(), "Hello Dr. " + longName);
    EXPECT_EQ(view->width(), shortWindow);
    EXPECT_EQ(panel->width(), shortPanel);  // the monitor and the notes keep their room
    // The hint is tested beside the width, since a panel held at its width could still ask its
    // layout for the whole name.
    EXPECT_LE(panel->sizeHint().width(), 1000);
    auto* welcome = view->findChild<QLabel*>("lblWelcome");
    ASSERT_NE(welcome, nullptr);
    // "Hello Dr. " has 10 characters, and the name adds 10,000.
    EXPECT_EQ(welcome->text().size(), 10010);
}

TEST(RuntimeFolder, WithoutTheVariableQtFindsAPrivateFolderAndWarnsOfNothing) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // An unset variable and an empty one both read as empty bytes, so wasSet decides at the end
    // between putting the value back and removing the variable.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    // The process id keeps test programs that run side by side out of each other's folder.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("orvex-runtime-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(base);
    qunsetenv("XDG_RUNTIME_DIR");

    ASSERT_TRUE(provideRuntimeFolder(base));
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    EXPECT_TRUE(folder.startsWith(QString::fromStdString(base.string())));
    // The mask leaves the nine permission bits, which must be 0700: full access for the owner and
    // none for group or others.
    const auto permissions = std::filesystem::status(folder.toStdString()).permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    // A Qt message handler is a plain function pointer, so the lambda can capture nothing and
    // writes to a static list. The list outlives the test, hence the clear() for a repeated run.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    // The handler is in place for this one call, so messages from elsewhere in the test are not
    // counted.
    const QString location = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(previous);
    EXPECT_EQ(location, folder);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QStringLiteral("\n")).toStdString();

    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace orvex::desktop
