// orvex-lab report of a 10,000-episode study: twenty participants of 500 episodes in each of two
// scenarios' worth of rows, two commits of four hypotheses per episode, read and drawn into the
// PDF through the tool's own path.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "bench.h"
#include "database/app_folder.h"
#include "database/sqlcipher_backend.h"
#include "report/report.h"
#include "report/study_record.h"

namespace {

using namespace orvex;
namespace fs = std::filesystem;

void reportTenThousandEpisodes() {
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-bench-report-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string password = "Bench-pass";
    const fs::path file = dir / "data" / "OrvexData.db";
    // Trial i: participant p(i / 500) of scenario Clinic or Emergency (by participant), trial
    // number i % 500 + 1; disease D(i % 4); hypotheses of two commits, beliefs spread over 0..100.
    db::SqlCipherBackend::create(
        file, password,
        db::schemaScript() +
            "\nWITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
            "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Disease], [Score], "
            "[Result], [Tests], [SimTime], [ActualTime]) SELECT 'p' || (i / 500), "
            "CASE WHEN (i / 500) % 2 = 0 THEN 'Clinic' ELSE 'Emergency' END, i % 500 + 1, "
            "'D' || (i % 4), 1000 + (i % 500) * 3 - (i % 7) * 5, "
            "CASE i % 3 WHEN 0 THEN 'Diagnosed Right' WHEN 1 THEN 'Diagnosed Wrong' ELSE "
            "'Time End' END, i % 7, printf('%02d:%02d', (i % 5), (i * 7) % 60), "
            "printf('%d:%02d', (i % 4), (i * 13) % 60) FROM n;"
            "\nWITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 79999) "
            "INSERT INTO [dataHypotheses] ([EventID], [Number], [Order], [Total], [Guess], "
            "[Belief], [Subject], [Trial]) SELECT 'p' || (i / 4000) || '_' || i, "
            "(i / 4) % 2 + 1, i % 4 + 1, 4, 'D' || ((i + i / 8) % 4), (i * 37) % 101, "
            "'p' || (i / 4000), (i / 8) % 500 + 1 FROM n;");
    db::SqlCipherBackend backend(file, password);
    const auto start = std::chrono::steady_clock::now();
    report::StudyRecord record;
    {
        auto connection = backend.open(true);
        record = report::readStudyRecord(*connection, {});
    }
    const auto outcome = report::writeReport(record, {dir / "report.pdf", {}, file.string(), {}});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("report-episodes %zu\n", record.trials.size());
    std::printf("report-pages %d\n", outcome.pages);
    std::printf("report-10k-episodes-s %.2f\n", seconds);
    fs::remove_all(dir);
}

bench::Register reportBench("report-10k-episodes-s", reportTenThousandEpisodes);

}  // namespace
