// orvex-lab's export of a large study: one million events, built in one transaction, exported
// with the codebook through the tool's own path.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "bench.h"
#include "database/app_folder.h"
#include "database/sqlcipher_backend.h"
#include "lab/export.h"
#include "lab/replay.h"
#include "lab/simulate.h"
#include "lab/study.h"

namespace {

using namespace orvex;
namespace fs = std::filesystem;

void exportMillionEvents() {
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-bench-lab-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string password = "Bench-pass";
    const fs::path file = dir / "data" / "OrvexData.db";
    db::SqlCipherBackend::create(
        file, password,
        db::schemaScript() +
            "\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
            "INSERT INTO [dataEvents] SELECT 'p' || (i / 100000) || printf('%02d', (i / 1000) % "
            "100) "
            "|| '_' || printf('%03d', i % 1000), 'p' || (i / 100000), (i / 1000) % 100, "
            "'2026-12-18', '09:30:00', '08:05', '75.0 ', 'AddSymptom', i % 7, "
            "'fever, \"high\"', i % 2, 'p01_00' FROM n;");
    db::SqlCipherBackend backend(file, password);
    auto start = std::chrono::steady_clock::now();
    lab::exportRecorded(backend, dir / "export", {}, nullptr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("export-1m-events-s %.2f\n", seconds);
    fs::remove_all(dir);
}

// A thousand scripted episodes on the real screens and modules: ten participants of a hundred
// episodes each, the ideal participant's strategy, into a fresh database of the demo scenarios,
// written as the command writes a file it created itself. Then every session of it played
// again and compared, as orvex-lab replay does, in the same run.
void simulateThousandEpisodes() {
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-bench-simulate-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Patients");
    const std::string password = "Bench-pass";
    const fs::path file = dir / "data" / "OrvexData.db";
    db::SqlCipherBackend::create(file, password,
                                 db::schemaScript() + "\n" + db::demoContentScript());
    db::SqlCipherBackend backend(file, password, db::Durability::disposable);
    lab::SimulationPlan plan;
    plan.setting = "Clinic";
    plan.participants = 10;
    plan.episodes = 100;
    plan.strategy = "bayes";
    plan.seed = 7;
    auto start = std::chrono::steady_clock::now();
    const lab::SimulationResult result = lab::simulate(backend, db::AppFolder{dir}, plan, nullptr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("simulate-episodes %d\n", result.episodes);
    const double simulated = seconds * 1000.0 / std::max(result.episodes, 1);
    std::printf("simulate-1000-episodes-s %.2f\n", simulated);

    int same = 0, sessions = 0;
    start = std::chrono::steady_clock::now();
    lab::withConnection(backend, true, [&](db::Connection& record) {
        for (const lab::RecordedSession& session : lab::findSessions(record, {})) {
            ++sessions;
            same += lab::replaySession(record, session).same ? 1 : 0;
        }
    });
    const double replayed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000.0 /
        std::max(result.episodes, 1);
    std::printf("replay-sessions-same %d of %d\n", same, sessions);
    std::printf("replay-1000-episodes-s %.2f\n", replayed);
    std::printf("replay-to-simulate-ratio %.2f\n", replayed / std::max(simulated, 1e-9));
    fs::remove_all(dir);
}

bench::Register exportBench("export-1m-events-s", exportMillionEvents);
bench::Register simulateBench("simulate-1000-episodes-s", simulateThousandEpisodes);

}  // namespace
