// The look-ups of a returning participant at login (name check, term orders, last trial and
// score), through the program's own code, on a database of a large study (100k trial rows,
// 10k participants) against the same on a database with only that participant.
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "bench.h"
#include "core/random.h"
#include "database/app_folder.h"
#include "database/database.h"
#include "database/sqlcipher_backend.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "ui/scripted_host.h"

namespace {

using namespace orvex;

// Members are built in the order they are declared, and each one takes only what stands above it:
// backend needs the file from folder, database needs backend and host, app needs host, database,
// random and folder. Moving a member up past one it uses would hand over an object that is not yet
// built.
struct Station {
    explicit Station(const std::filesystem::path& root)
        : folder{root}, backend(folder.databaseFile(), "bench-pass"), database(backend, host),
          app(host, database, random, folder) {}
    db::AppFolder folder;
    ui::ScriptedHost host;
    // A fixed seed, so that each station starts from the same sequence of draws.
    Random random{7};
    db::SqlCipherBackend backend;
    db::Database database;
    App app;
};

// Registers "Émile" and runs one start-up, so that every look-up finds its rows.
void firstVisit(const std::filesystem::path& root) {
    // Both form handlers are registered before startup.load(), the one call here that sets the
    // program going. They fill in the forms and press the buttons as a participant would, so the
    // rows come from the program's own code and not from hand-written SQL.
    Station s(root);
    s.host.onModal("frmLogin", [&s](ui::Form&) {
        s.app.login().txtName.setText("Émile");
        s.app.login().cboType.setText("Clinic");
        s.app.login().cmdOk.click();
    });
    s.host.onModal("frmNewSubject", [&s](ui::Form&) {
        s.app.newSubject().txtAge.setText("30");
        s.app.newSubject().boxMajor.setText("Psychology");
        s.app.newSubject().btnBegin.click();
    });
    s.app.startup.load();
}

// 10k participants with ten trials each, in one transaction.
void fillStudy(const std::filesystem::path& root) {
    db::SqlCipherBackend backend(db::AppFolder{root}.databaseFile(), "bench-pass");
    auto c = backend.open(false);
    // One transaction around the three inserts, so they are committed together at the end.
    c->execute("BEGIN");
    // Even numbers give "Participant2", odd ones "Ärztin1", so half of the names hold a letter
    // outside ASCII.
    c->execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
        "INSERT INTO [SubjectInfo] ([Subject], [Major]) "
        "SELECT CASE i % 2 WHEN 0 THEN 'Participant' ELSE 'Ärztin' END || i, 'Nursing' FROM n");
    // Reads the names back from the rows just inserted, so it has to come after them. Émile is
    // left out because his rows are the work of firstVisit. Without a column list the four values
    // go in by position and depend on the table's column order.
    c->execute(
        "INSERT INTO [SubjectSettings] SELECT [Subject], 'Clinic', 'Flu,Cold', 'Cough' "
        "FROM [SubjectInfo] WHERE [Subject] <> 'Émile'");
    // Ten consecutive values of i share one participant. For i = 25, 25 / 10 is 2, which is even,
    // so the row belongs to "Participant2" with trial 25 % 10 + 1 = 6. The CASE tests the
    // participant's number as the first insert does, so both spell a name alike.
    c->execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score], [Result]) "
        "SELECT CASE (i / 10) % 2 WHEN 0 THEN 'Participant' ELSE 'Ärztin' END || (i / 10), "
        "'Clinic', i % 10 + 1, 2000, 'Time End' FROM n");
    c->execute("COMMIT");
}

// Times the three look-ups count times on one open station. The run's state is set directly
// instead of through the login form, and options and scenario are loaded before the first clock
// reading, so neither is part of a sample.
std::vector<std::chrono::nanoseconds> returningLookUps(const std::filesystem::path& root,
                                                       int count) {
    Station s(root);
    // Differs in letter case from the registered "Émile", accented letter included, so the
    // look-ups must find him regardless of case.
    s.app.run.currentSubject = "émile";
    s.app.run.currentSetting = "Clinic";
    s.app.run.settingIndex = 0;
    s.app.appLoad.loadOptions();
    s.app.startup.loadScenario();
    std::vector<std::chrono::nanoseconds> samples;
    for (int i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        bool isNew = s.app.login().checkNewUser();
        s.app.model.disease.restoreTermOrders();
        s.app.model.patient.loadPatients();
        samples.push_back(std::chrono::steady_clock::now() - start);
        // Runs after the sample is taken and so costs no measured time. A miss is only printed;
        // its sample still counts.
        if (isNew || s.app.run.trialNumber != 1) std::printf("login-lookup: wrong participant\n");
    }
    return samples;
}

orvex::bench::Register loginLookup("login-lookup", [] {
    // The process id keeps the folders of two simultaneous runs apart.
    auto dir = std::filesystem::temp_directory_path() /
               ("orvex-bench-lookup-" + std::to_string(::getpid()));
    auto empty = dir / "empty", study = dir / "study";
    // Both databases get the same schema, demo content and first visit; only the added rows of
    // fillStudy set them apart.
    for (const auto& root : {empty, study}) {
        std::filesystem::create_directories(root);
        db::SqlCipherBackend::create(db::AppFolder{root}.databaseFile(), "bench-pass",
                                     db::schemaScript() + "\n" + db::demoContentScript());
        firstVisit(root);
    }
    fillStudy(study);
    std::vector<std::chrono::nanoseconds> emptySamples, studySamples;
    for (int round = 0; round < 5; ++round) {  // interleaved, so both see the same machine
        // Each call opens a new station, and five rounds of ten give 50 samples for each database.
        for (auto s : returningLookUps(empty, 10)) emptySamples.push_back(s);
        for (auto s : returningLookUps(study, 10)) studySamples.push_back(s);
    }
    double emptyMs = orvex::bench::medianMs(emptySamples);
    double studyMs = orvex::bench::medianMs(studySamples);
    std::printf("login-lookup-empty-ms %.3f\n", emptyMs);
    std::printf("login-lookup-study-ms %.3f\n", studyMs);
    // A ratio near 1 means that the look-ups do not slow down as the study grows; medians of 0.30
    // and 0.20 ms would give 1.50.
    std::printf("login-lookup-ratio %.2f\n", studyMs / emptyMs);
    std::filesystem::remove_all(dir);
});

}  // namespace
