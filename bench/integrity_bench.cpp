// The start-up check of a large study's file: 100,000 episodes of a thousand participants, each
// with its trial and conditions rows, twenty events and their detail rows. Prints the check's
// own time and what a participant who logs in at once after the splash waits for it before the
// first row is stored; the check runs on its own thread from the program's start.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "bench.h"
#include "database/app_folder.h"
#include "database/integrity_check.h"
#include "database/sqlcipher_backend.h"

namespace {

using namespace orvex;
namespace fs = std::filesystem;

// Rows numbered as a run numbers them: participant p (0..999), trial t (1..100), event e.
const char* const studyRows = R"SQL(
CREATE TEMP TABLE episode AS
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
  SELECT 'p' || (i / 100) AS subject, i % 100 + 1 AS trial,
         'p' || (i / 100) || printf('%02d', i % 100 + 1) AS stem FROM n;
CREATE TEMP TABLE k(j);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) INSERT INTO k SELECT i FROM n;
INSERT INTO [dataTrial] SELECT subject, 'Clinic', '2026-12-18', '09:30:00', trial, trial % 12 + 1,
  'PAPAAP', 'Flu', 100 + trial, '09:41:07', '03:12', '00:11:07', 62.5, 4, 2, 1, 'Flu', '0.60',
  '0.60', '0.41', '0.41', 'Rest', 'Rest', '0.30', '0.30', '0.05', '0.05', 0, 'Saved', 1,
  '2026-12-18T09:30:00.000Z', '2026-12-18T09:41:07.000Z' FROM episode;
INSERT INTO [dataConditions] ([Subject], [Trial], [Participant], [Setting], [TestLengthSetting],
  [Time], [SimRate], [StartHour], [StartMin], [InitScore], [ScenarioChecksum], [ProgramVersion],
  [Station], [Seed], [Source])
  SELECT subject, trial, subject, 'Clinic', 'Clinic', 720, 20, 8, 0, 100,
  'c0ffee0123456789abcdef0123456789abcdef0123456789abcdef0123456789', '1.0.0', 'station-1',
  '1234567890123', 'participant' FROM episode;
INSERT INTO [dataEvents] SELECT stem || '_' || printf('%03d', j), subject, trial, '2026-12-18',
  '09:31:12', '08:05', '75.0 ', 'Testing', j, 'TestPosition' || (j % 6), j % 2,
  stem || '_0' || (j / 10), '2026-12-18T09:31:12.345Z', j FROM episode, k;
INSERT INTO [dataGetTests] SELECT stem || '_' || printf('%03d', j), j, j, 'Cough', 'Present',
  subject, trial, j, '2026-12-18T09:31:12.345Z' FROM episode, k WHERE j <= 5;
INSERT INTO [dataGetSymptoms] SELECT stem || '_' || printf('%03d', j), 'fever and a cough', 1, 0,
  subject, trial FROM episode, k WHERE j <= 4;
INSERT INTO [dataHypotheses] SELECT stem || '_' || printf('%03d', j), 1, j, 4, 'Flu', 25, subject,
  trial FROM episode, k WHERE j <= 4;
INSERT INTO [dataHypothesisState] SELECT stem || '_0' || j, 40, 30, 20, 10, subject, trial
  FROM episode, k WHERE j <= 2;
INSERT INTO [dataTreatments] SELECT stem || '_019', 1, 'Rest', 30, 0.3, 5, 0.05, subject, trial
  FROM episode;
)SQL";

constexpr auto splash = std::chrono::milliseconds(1500);

void startupIntegrity() {
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-bench-integrity-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path file = dir / "data" / "OrvexData.db";
    const std::string password = "Bench-pass";
    db::SqlCipherBackend::create(file, password, db::schemaScript() + "\n" + studyRows);
    db::SqlCipherBackend backend(file, password);
    backend.open(true);  // the key is derived once per run, before the program starts its check

    // The check alone, as orvex-lab check runs it.
    const auto start = std::chrono::steady_clock::now();
    const bool sound = !db::checkIntegrity(backend).has_value();
    const double fullMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    // The program's start: the check on its thread, the splash, a login that takes no time, and
    // the first write waiting for the verdict.
    db::IntegrityCheck check(backend);
    std::this_thread::sleep_for(splash);
    const auto afterSplash = std::chrono::steady_clock::now();
    check.verdict();
    const double waitMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - afterSplash)
            .count();

    std::printf("startup-integrity-file-mb %.0f\n", fs::file_size(file) / 1e6);
    std::printf("startup-integrity-sound %d\n", sound ? 1 : 0);
    std::printf("startup-integrity-ms %.0f\n", fullMs);
    std::printf("startup-integrity-splash-ms %lld\n", static_cast<long long>(splash.count()));
    std::printf("startup-integrity-ratio %.2f\n", fullMs / splash.count());
    std::printf("startup-integrity-wait-after-splash-ms %.0f\n", waitMs);
    fs::remove_all(dir);
}

orvex::bench::Register integrity("startup-integrity-ms", startupIntegrity);

}  // namespace
