// The desktop program: finds its application folder and database, then lets the main window's
// load step run the experiment.
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "core/random.h"
#include "core/version.h"
#include "database/app_folder.h"
#include "database/database.h"
#include "database/database_config.h"
#include "desktop/binders.h"
#include "desktop/qt_host.h"
#include "desktop/runtime_folder.h"
#include "desktop/views.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"

using namespace orvex;

int main(int argc, char** argv) {
    // Answered before anything else, so it needs no display, folder or database.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "orvex " << programVersion() << "\n";
        return 0;
    }
    // Before Qt looks for it, so that no warning about it reaches the participant's terminal.
    desktop::provideRuntimeFolder();
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Orvex"));
    // The program ends only through the system's own ways out, never by a window closing.
    application.setQuitOnLastWindowClosed(false);

    const db::AppFolder folder = db::AppFolder::locate(argc > 0 ? argv[0] : nullptr);
    std::unique_ptr<db::AppFolderLock> oneCopy;
    try {
        oneCopy = std::make_unique<db::AppFolderLock>(folder);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, ui::applicationTitle, desktop::toQString(error.what()));
        return 1;
    }
    // The encrypted file of the folder, or the lab's server when orvex.conf names one.
    std::unique_ptr<db::Backend> backend;
    try {
        backend = db::openConfiguredDatabase(folder);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, ui::applicationTitle,
                              QStringLiteral("The experiment database cannot be opened.\n\n") +
                                  desktop::toQString(error.what()));
        return 1;
    }
    Random random;
    desktop::QtHost host;
    db::Database database(*backend, host, random);
    App app(host, database, random, folder);
    app.onFormLoaded = [&host](ui::Form& form) {
        host.attachView(form, desktop::createView(form));
    };
    app.onFormUnloading = [&host](ui::Form& form) { host.dropView(form); };

    QTimer::singleShot(0, [&app] { desktop::runGuarded([&app] { app.startup.load(); }); });
    return application.exec();
}
