// How closely the simulated clock keeps real time: a real episode at 20 simulated hours per
// minute (one tick every 50 ms) with its clock timer driven by a Qt timer, offscreen. The drift
// is the real time the ticks took against their nominal time, measured from the first tick so
// that the start-up work before it does not count; a timer that accumulates its lateness would
// show a drift growing with the number of ticks.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>

#include "bench.h"
#include "core/random.h"
#include "database/app_folder.h"
#include "database/database.h"
#include "database/sqlcipher_backend.h"
#include "desktop/binders.h"
#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "ui/scripted_host.h"

namespace {

using namespace orvex;

constexpr int ticks = 600;
constexpr int checkpoints[] = {150, 300, 600};

orvex::bench::Register clockDrift("clock-drift", [] {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "orvex_bench";
    static char* argv[] = {name, nullptr};
    std::optional<QApplication> qtApp;
    if (!QCoreApplication::instance()) qtApp.emplace(argc, argv);

    auto dir =
        std::filesystem::temp_directory_path() / ("orvex-clock-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "Patients");
    db::AppFolder folder{dir};
    db::SqlCipherBackend::create(folder.databaseFile(), "bench-pass",
                                 db::schemaScript() + "\n" + db::demoContentScript());
    db::SqlCipherBackend backend(folder.databaseFile(), "bench-pass");
    ui::ScriptedHost host;
    Random random(7);
    db::Database database(backend, host);
    std::optional<App> app(std::in_place, host, database, random, folder);
    QObject timers;
    {
        frmOrvex& main = app->main();
        desktop::bindTimer(main.tmrClock, &timers);

        QElapsedTimer real;
        QEventLoop loop;
        std::vector<double> lateMs;  // real minus nominal time at each checkpoint
        int count = 0;
        auto tick = main.tmrClock.onTimer;
        main.tmrClock.onTimer = [&] {
            tick();
            if (++count == 1) real.start();
            for (int at : checkpoints)
                if (count == at + 1)
                    lateMs.push_back(real.nsecsElapsed() / 1e6 - at * main.tmrClock.interval());
            if (count == ticks + 1) {
                main.tmrClock.setEnabled(false);
                loop.quit();
            }
        };

        host.onModal("frmLogin", [&](ui::Form&) {
            app->login().txtName.setText("bench");
            app->login().cboType.setText("Clinic");
            app->login().cmdOk.click();
        });
        host.onModal("frmNewSubject", [&](ui::Form&) {
            app->newSubject().txtAge.setText("30");
            app->newSubject().boxMajor.setText("Psychology");
            app->newSubject().btnBegin.click();
        });
        // The options of the episode: 20 simulated hours per real minute, one minute per patient
        // (1200 ticks, so the run ends before time is up).
        backend.open(false)->execute(
            "UPDATE [tblAppDefault] SET [SimRate] = 20, [Time] = 1 WHERE [Setting] = 'Clinic'");
        app->startup.load();
        loop.exec();

        const double nominalMs = ticks * main.tmrClock.interval();
        for (std::size_t i = 0; i < lateMs.size(); ++i)
            std::printf("clock-drift-ms-at-%d %.3f\n", checkpoints[i], lateMs[i]);
        std::printf("clock-ticks %d\n", ticks);
        std::printf("clock-drift-percent %.4f\n", std::abs(lateMs.back()) / nominalMs * 100);
    }
    app.reset();
    std::filesystem::remove_all(dir);
});

}  // namespace
