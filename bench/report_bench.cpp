// orvex-lab report of a 10,000-episode study: a thousand episodes played by scripted
// participants on both demo scenarios, recorded again under nine more sets of names, then read
// and drawn into the PDF through the tool's own path.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "bench.h"
#include "database/app_folder.h"
#include "database/sqlcipher_backend.h"
#include "database/table_description.h"
#include "lab/report_record.h"
#include "lab/simulate.h"
#include "report/report.h"

namespace {

using namespace orvex;
namespace fs = std::filesystem;

// Every recorded row once more for each copy, its participant's name followed by "-copyK".
void recordAgain(db::Backend& backend, int copies) {
    // Builds one INSERT ... SELECT for each table from its description, so the copying follows the
    // described fields without naming them here.
    auto connection = backend.open(false);
    connection->execute("BEGIN");
    for (const auto& table : db::recordedTables()) {
        // Without a participant's name the copies could not be told apart, so such a table is left
        // as it is.
        if (!table.find("Subject")) continue;
        std::string fields, values;
        for (const auto& f : table.fields) {
            const std::string name = "[" + std::string(f.field) + "]";
            fields += (fields.empty() ? "" : ", ") + name;
            // Both lists grow in step, so each value stays under its field. Only the name is
            // changed: the fields "[Subject], [Trial]" get the values "[Subject] || '-copy' ||
            // k.n, [Trial]".
            values += (values.empty() ? "" : ", ") +
                      (f.field == "Subject" ? name + " || '-copy' || k.n" : name);
        }
        // k holds the numbers 1 to copies, and joining it without a condition pairs each row with
        // each number. With 9 copies a table ends up with ten times its rows. The 1 is there
        // whatever copies says, so copies is taken to be at least 1.
        connection->execute(
            "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k "
            "WHERE n < " +
            std::to_string(copies) + ") INSERT INTO [" + std::string(table.table) + "] (" + fields +
            ") SELECT " + values + " FROM [" + std::string(table.table) + "], k");
    }
    connection->execute("COMMIT");
}

void reportTenThousandEpisodes() {
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-bench-report-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder of an earlier run may still be there.
    fs::remove_all(dir);
    fs::create_directories(dir / "Patients");
    const std::string password = "Bench-pass";
    const fs::path file = dir / "data" / "OrvexData.db";
    db::SqlCipherBackend::create(file, password,
                                 db::schemaScript() + "\n" + db::demoContentScript());
    {
        // The writing backend lives only in this block and is gone before the measured one is
        // opened.
        db::SqlCipherBackend backend(file, password, db::Durability::disposable);
        // Two settings with 5 participants of 100 episodes each give 1,000 episodes; the nine
        // copies bring them to 10,000.
        for (const char* setting : {"Clinic", "Emergency"}) {
            lab::SimulationPlan plan;
            plan.setting = setting;
            plan.participants = 5;
            plan.episodes = 100;
            plan.strategy = "random";
            // The same seed each time, so that successive runs of the benchmark measure the same
            // study.
            plan.seed = 11;
            lab::simulate(backend, db::AppFolder{dir}, plan, nullptr);
        }
        recordAgain(backend, 9);
    }
    db::SqlCipherBackend backend(file, password);
    // Creating and filling the database is over by now. The measured time covers opening a
    // connection, reading the record and writing the PDF.
    const auto start = std::chrono::steady_clock::now();
    report::StudyRecord record;
    {
        // The block closes the connection before the drawing starts, as the report works from the
        // record alone.
        auto connection = backend.open(true);
        record = lab::readReportRecord(*connection, {});
    }
    const auto outcome = report::writeReport(record, {dir / "report.pdf", {}, file.string(), {}});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The counts show how much work the time below stands for.
    std::printf("report-episodes %zu\n", record.trials.size());
    std::printf("report-hypotheses %zu\n", record.hypotheses.size());
    std::printf("report-pages %d\n", outcome.pages);
    std::printf("report-10k-episodes-s %.2f\n", seconds);
    fs::remove_all(dir);
}

bench::Register reportBench("report-10k-episodes-s", reportTenThousandEpisodes);

}  // namespace
