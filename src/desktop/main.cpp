// The desktop program: finds its application folder and database, then lets the main window's
// load step run the experiment.
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include "core/core_dumps.h"
#include "core/random.h"
#include "core/version.h"
#include "database/app_folder.h"
#include "database/database.h"
#include "database/database_config.h"
#include "database/folder_setup.h"
#include "database/integrity_check.h"
#include "desktop/binders.h"
#include "desktop/qt_host.h"
#include "desktop/runtime_folder.h"
#include "desktop/views.h"
#include "desktop/watch.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"

using namespace orvex;

namespace {

// The text is one literal with the folder sentence spliced in by rule. Wrapping the first literal
// in std::string is what lets + join the rest, since two plain literals cannot be added.
std::string helpText(db::FolderRule rule) {
    return std::string(
               "Usage: orvex [--setup | --version | --help]\n"
               "       orvex --replay NAME [--setting NAME] [--trial N] [--speed X]\n"
               "\n"
               "Orvex, a microworld for research on diagnostic decision making. Without an\n"
               "option it shows the login screen; the moderator chooses the scenario there and\n"
               "the participant works through its patients. Every action is recorded in the\n"
               "study's database.\n"
               "\n"
               "  --setup     set up the application folder as a first start does (orvex.conf,\n"
               "              the database with the demo scenarios, the patient files), or\n"
               "              bring the database of an existing one up to date; say which\n"
               "              folder it is and end. Needs no display.\n"
               "  --version   print the version and the application folder, and end\n"
               "  --help      print this help, and end\n"
               "  --replay NAME\n"
               "              play the first recorded session of the participant NAME (of\n"
               "              the scenario --setting names, or the one that played trial\n"
               "              --trial N) on the screens, --speed X times as fast as it was\n"
               "              played (default 1); nothing is written to the study. The\n"
               "              last screen stays two seconds (at speed 1) before the end;\n"
               "              closing the window ends the watch sooner\n"
               "\n"
               "The application folder holds orvex.conf, data/OrvexData.db and Patients/. It is\n"
               "the folder ORVEX_HOME names, or else ") +
           (rule == db::FolderRule::userDataFolder
                ? "$XDG_DATA_HOME/orvex (by default\n"
                  "~/.local/share/orvex), which the first start makes with the installation's\n"
                  "patient files.\n"
                : "the folder of this program file.\n") +
           "\nExit status: 0 success, 1 the folder or the database cannot be used.\n";
}

}  // namespace

// Runs in stages, each of which may end the program with its own exit status: options, folder,
// writer lock, database, then replay, setup report or the full program. A later stage relies on
// the earlier ones having succeeded.
int main(int argc, char** argv) {
    turnOffCoreDumps();
    // Only a lone argument counts as an option: with "--setup x" argc is 3, option stays empty and
    // the normal start follows.
    const std::string option = argc == 2 ? argv[1] : "";
    if (option == "--help" || option == "-h") {
        // Answered before any folder is located, so help works even when the folder cannot be
        // used.
        std::cout << helpText(db::builtFolderRule());
        return 0;
    }
    // --version and --setup are answered without a display, so a lab administrator can run them
    // over a remote terminal.
    const bool setupOnly = option == "--setup";
    const bool versionOnly = option == "--version";
    // Needs a word after --replay. With "--replay" alone argc is 2, so this is false and the login
    // screen comes up.
    const bool watching = argc >= 3 && std::string(argv[1]) == "--replay";
    // Declared ahead of the host, the app and the database, so it is destroyed after all of them:
    // widgets must not outlive the QApplication.
    std::optional<QApplication> application;
    if (!setupOnly && !versionOnly) {
        // Before Qt looks for it, so that no warning about it reaches the participant's terminal.
        desktop::provideRuntimeFolder();
        // QApplication takes argc by reference and removes the arguments it recognizes itself, so
        // the options are read above, from the untouched command line.
        application.emplace(argc, argv);
        application->setApplicationName(QStringLiteral("Orvex"));
        application->setDesktopFileName(QStringLiteral("orvex"));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orvex")));
        // The program ends only through the system's own ways out, never by a window closing.
        application->setQuitOnLastWindowClosed(false);
    }
    // On the terminal as well as on the screen, for the administrator who started it there.
    auto fail = [&application](const std::string& message) {
        std::cerr << "orvex: " << message << "\n";
        // Empty for --setup and --version, where a message box could not be shown; the terminal
        // line is then the only report.
        if (application)
            QMessageBox::critical(nullptr, ui::applicationTitle, desktop::toQString(message));
        return 1;
    };

    db::AppFolder folder;
    bool firstStart = false;
    try {
        folder = db::AppFolder::locate(argc > 0 ? argv[0] : nullptr, db::builtFolderRule());
        // Stands between locating the folder and providing it, so asking for the version does not
        // set up a folder.
        if (versionOnly) {
            std::cout << "orvex " << programVersion() << "\n" << db::folderLine(folder) << "\n";
            return 0;
        }
        firstStart = db::provideAppFolder(folder);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    // Held until main returns, except in a replay. Being declared before the backend, it is
    // released only after the backend has been destroyed.
    std::unique_ptr<db::WriterLock> oneCopy;
    try {
        oneCopy = std::make_unique<db::WriterLock>(folder.databaseFile());
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    // The encrypted file of the folder, or the lab's server when orvex.conf names one.
    std::unique_ptr<db::Backend> backend;
    try {
        backend = db::openConfiguredDatabase(folder);
    } catch (const std::exception& error) {
        return fail(std::string("The experiment database cannot be opened.\n\n") + error.what());
    }
    // A replay still passes the folder, lock and database steps above, so their failures end it
    // with status 1. Lock and backend are then given up, and main holds neither while the session
    // plays.
    if (watching) {
        oneCopy.reset();
        backend.reset();
        return desktop::watchSession(folder, std::vector<std::string>(argv + 1, argv + argc));
    }
    // Reached only once the database has opened, which is what entitles the message to call it
    // ready.
    if (setupOnly) {
        std::cout << (firstStart ? db::firstStartMessage(folder)
                                 : db::folderLine(folder) +
                                       "\nIt was set up before; its database is ready for this "
                                       "version of Orvex.")
                  << "\n";
        return 0;
    }
    // From here on application has a value, because both modes that leave it empty have returned.
    if (firstStart)
        QMessageBox::information(nullptr, ui::applicationTitle,
                                 desktop::toQString(db::firstStartMessage(folder)));

    // The file's check of itself runs while the splash and the login screen show; the first use
    // that writes waits for its verdict.
    auto integrity = std::make_shared<db::IntegrityCheck>(*backend);
    Random random;
    desktop::QtHost host;
    db::Database database(*backend, host);
    // Set before the app exists, so no form can reach the database ahead of the hold.
    database.holdWritesFor(integrity);
    App app(host, database, random, folder);
    // Both hooks must be in place before startup loads, or its form would get no view. They keep a
    // reference to host, which is declared before app and so outlives it.
    app.onFormLoaded = [&host](ui::Form& form) {
        host.attachView(form, desktop::createView(form));
    };
    app.onFormUnloading = [&host](ui::Form& form) { host.dropView(form); };

    // Queued with a zero delay, the load runs inside exec() below, once the event loop is turning.
    // The guard is needed because an exception must not travel through Qt's event loop.
    QTimer::singleShot(0, [&app] { desktop::runGuarded([&app] { app.startup.load(); }); });
    // Blocks until something asks the application to quit; the locals that the queued call and the
    // hooks refer to stay alive until then.
    return application->exec();
}
