// orvex-lab copy: a recorded study to a server and back reads the same in every table, and a
// target that already holds rows is refused.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

#include "database/postgres_backend.h"
#include "database/scenario_files.h"
#include "database/table_description.h"
#include "lab/copy.h"
#include "lab_study.h"
#include "support/pg_server.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabStudy;

std::vector<std::vector<db::Value>> everyRow(db::Backend& backend, const std::string& table) {
    std::vector<std::vector<db::Value>> rows;
    auto statement = backend.open(true)->query("SELECT * FROM [" + table + "] ORDER BY rowid", {});
    std::vector<db::Value> row;
    while (statement->step(row)) rows.push_back(row);
    return rows;
}

TEST(Copy, ARecordedStudyToTheServerAndBackIsTheSameInEveryTable) {
    if (testing::serverProgramFolder().empty()) GTEST_SKIP() << "no PostgreSQL server installed";
    LabStudy s;
    s.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Date], [Trial], [Score], [EndHealth], "
        "[Result], [Saved]) VALUES ('Émile', 'Clinic', '2026-12-18', 1, 1980, 87.30000000000001, "
        "'Saved', 1), ('ΣΟΦΙΑ', 'Clinic', '2026-12-18', 1, -20, NULL, NULL, 0)");
    s.execute(
        "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [Action], [Output], [Input]) "
        "VALUES ('Émile01_001', 'Émile', 1, 'Testing', 1, ?)",
        {db::Value(std::string(5000, 'q') + "'\"?[x]")});
    s.execute(
        "INSERT INTO [dataGetSymptoms] ([EventID], [ListItem], [Deleted]) "
        "VALUES ('Émile01_001', 'Fever', 1)");
    // A seed no 32-bit column holds, and a file of bytes no text column takes.
    s.execute(
        "INSERT INTO [dataConditions] ([Subject], [Trial], [Seed], [HealAward]) "
        "VALUES ('Émile', 1, '18446744073709551615', 327)");
    s.execute("INSERT INTO [dataScenarioContent] VALUES ('abc', 'Patients/x.png', ?)",
              {db::Value(db::Bytes{std::string("\x89PNG\0\r\n\xff\xfe", 10)})});
    // The run's own content, as a start records it.
    s.app->model.record.recordScenarioContent();
    const std::string checksum = s.app->run.conditions.scenarioChecksum;

    char name[] = "/tmp/orvex-pg-copy-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    testing::PgServer server(name);
    db::PostgresBackend(testing::serverSettings(name, "postgres"))
        .open(false)
        ->execute("CREATE DATABASE study");
    const fs::path serverFolder = s.dir / "server-study";
    fs::create_directories(serverFolder);
    std::ofstream(serverFolder / "orvex.conf")
        << "[database]\nbackend = postgresql\nhost = " << name << "\nuser = orvex\n"
        << "dbname = study\n";

    auto there = s.lab({"copy", "--to", (serverFolder / "orvex.conf").string()});
    ASSERT_EQ(there.exit, 0) << there.err;
    EXPECT_NE(there.out.find(std::to_string(db::allTables().size()) + " tables copied"),
              std::string::npos)
        << there.out;

    // Back from the server study into a fresh file of another password.
    const fs::path back = s.dir / "back";
    fs::create_directories(back);
    testing::writePrivateFile(back / "orvex.conf", "[database]\npassword = Other-pass7\n");
    std::ostringstream out, err;
    int exit = lab::runLab({"copy", "--to", (back / "orvex.conf").string()},
                           db::AppFolder{serverFolder}, {out, err, false});
    ASSERT_EQ(exit, 0) << err.str();

    db::SqlCipherBackend copied(back / "data" / "OrvexData.db", "Other-pass7");
    for (const auto& table : lab::studyTables()) {
        EXPECT_EQ(everyRow(*s.backend, table), everyRow(copied, table)) << table;
        EXPECT_EQ(lab::describeTable(*s.backend, table).checksum,
                  lab::describeTable(copied, table).checksum)
            << table;
    }
    EXPECT_EQ(everyRow(copied, "dataTrial").size(), 2u);
    // The scenario reads the same on the server: the same content, the same checksum.
    db::PostgresBackend onServer(testing::serverSettings(name, "study"));
    EXPECT_EQ(db::scenarioChecksum(db::scenarioFiles(db::readScenario(*onServer.open(true)),
                                                     s.folder.patientsFolder())),
              checksum);
    EXPECT_EQ(everyRow(onServer, "dataScenarioContent"),
              everyRow(*s.backend, "dataScenarioContent"));

    // Into a target that already holds the study: refused, nothing added.
    auto again = s.lab({"copy", "--to", (serverFolder / "orvex.conf").string()});
    EXPECT_EQ(again.exit, 1);
    EXPECT_NE(again.err.find("already holds"), std::string::npos) << again.err;
    db::PostgresBackend study(testing::serverSettings(name, "study"));
    EXPECT_EQ(everyRow(study, "dataTrial").size(), 2u);
}

}  // namespace
}  // namespace orvex
