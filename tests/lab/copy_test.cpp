// orvex-lab copy: a recorded study to a server and back reads the same in every table; a
// target that already holds rows is refused, one holding a first start's demo content is
// replaced only when asked, one a cut-off copy left half-filled is refused by the copy and by a
// station alike, and a copy cut off by a server going down leaves its target as it was.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "database/completeness.h"
#include "database/database_config.h"
#include "database/postgres_backend.h"
#include "database/postgres_schema.h"
#include "database/scenario_files.h"
#include "database/table_description.h"
#include "lab/copy.h"
#include "lab/study.h"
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
        "VALUES ('Émile01_001', 'Émile', 1, 'Testing', '1', ?)",
        {db::Value(std::string(5000, 'q') + "'\"?[x]")});
    s.execute(
        "INSERT INTO [dataGetSymptoms] ([EventID], [ListItem], [Deleted]) "
        "VALUES ('Émile01_001', 'Fever', '1')");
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

// A database of its own on the server at `socket`, and an orvex.conf in `folder` naming it.
fs::path serverTarget(const fs::path& socket, const std::string& dbname, const fs::path& folder) {
    db::PostgresBackend(testing::serverSettings(socket, "postgres"))
        .open(false)
        ->execute("CREATE DATABASE \"" + dbname + "\"");
    fs::create_directories(folder);
    std::ofstream(folder / "orvex.conf")
        << "[database]\nbackend = postgresql\nhost = " << socket.string()
        << "\nuser = orvex\ndbname = " << dbname << "\n";
    return folder / "orvex.conf";
}

std::string freshName(const char* what) {
    static int counter = 0;
    return std::string("copy_") + what + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(counter++);
}

// The study's recorded rows: two trials and an event.
void recordSome(LabStudy& s) {
    s.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score]) VALUES "
        "('jo', 'Clinic', 1, 1000), ('jo', 'Clinic', 2, 1020)");
    s.execute(
        "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [Action]) VALUES "
        "('jo01_001', 'jo', 1, 'Testing')");
}

std::map<std::string, std::string> checksums(db::Backend& backend) {
    std::map<std::string, std::string> out;
    for (const auto& table : lab::studyTables())
        out[table] = lab::describeTable(backend, table).checksum;
    return out;
}

TEST(Copy, ATargetHoldingAFirstStartsDemoIsReplacedOnlyWhenAsked) {
    LabStudy s;
    recordSome(s);
    s.execute("UPDATE [tblAppDefault] SET [InitScore] = 1234");
    const auto socket = testing::sharedServerSocket();
    const auto conf = serverTarget(socket, freshName("demo"), s.dir / "demo-target");
    // What a station's first start makes of the empty database, and the scenario files it
    // records as it starts.
    auto station = db::openConfiguredDatabase(db::AppFolder{conf.parent_path()});
    station->open(false)->execute(
        "INSERT INTO [dataScenarioContent] VALUES ('c0ffee', 'tblVocabulary.csv', ?)",
        {db::Value(db::Bytes{"Type,Term"})});
    const auto demo = checksums(*station);

    auto refused = s.lab({"copy", "--to", conf.string()});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_NE(refused.err.find("--replace-demo"), std::string::npos) << refused.err;
    EXPECT_EQ(checksums(*station), demo);

    auto copied = s.lab({"copy", "--to", conf.string(), "--replace-demo"});
    ASSERT_EQ(copied.exit, 0) << copied.err;
    EXPECT_EQ(checksums(*station), checksums(*s.backend));

    // Once a participant is recorded there, the demo is no longer the first start's alone.
    const auto other = serverTarget(socket, freshName("used"), s.dir / "used-target");
    auto used = db::openConfiguredDatabase(db::AppFolder{other.parent_path()});
    used->open(false)->execute("INSERT INTO [SubjectInfo] ([Subject]) VALUES ('ann')");
    auto again = s.lab({"copy", "--to", other.string(), "--replace-demo"});
    EXPECT_EQ(again.exit, 1);
    EXPECT_NE(again.err.find("SubjectInfo already holds 1 rows"), std::string::npos) << again.err;
}

// A copy into a server leaves every table it filled with the server's statistics, so that the
// stations' first queries are planned on its real figures, not on tables taken for empty.
TEST(Copy, ACopyIntoAServerLeavesStatisticsOfEveryTableItFilled) {
    LabStudy s;
    recordSome(s);
    const auto conf =
        serverTarget(testing::sharedServerSocket(), freshName("analyze"), s.dir / "analyzed");
    auto copied = s.lab({"copy", "--to", conf.string()});
    ASSERT_EQ(copied.exit, 0) << copied.err;
    db::PostgresBackend target(db::readDatabaseConfig(conf).server);
    auto connection = target.open(true);
    for (const auto& table : lab::studyTables()) {
        std::vector<db::Value> row;
        ASSERT_TRUE(connection
                        ->query("SELECT c.reltuples, s.last_analyze IS NOT NULL FROM pg_class c "
                                "JOIN pg_stat_user_tables s ON s.relid = c.oid WHERE c.oid = "
                                "to_regclass(?)",
                                {db::Value("\"" + table + "\"")})
                        ->step(row))
            << table;
        // reltuples is -1 for a table never analyzed.
        EXPECT_EQ(row[0].number(), static_cast<double>(lab::describeTable(*s.backend, table).rows))
            << table;
        EXPECT_TRUE(row[1].boolean()) << table;
    }
}

// A role that may fill the tables but not analyze them (it neither owns them nor is a
// superuser) copies as well, and nothing of the server's is printed.
TEST(Copy, ARoleThatMayNotAnalyzeCopiesWithoutAWord) {
    LabStudy s;
    recordSome(s);
    const auto socket = testing::sharedServerSocket();
    const std::string dbname = freshName("copier"), role = freshName("copier");
    db::PostgresBackend(testing::serverSettings(socket, "postgres"))
        .open(false)
        ->execute("CREATE DATABASE \"" + dbname + "\"");
    db::PostgresBackend owner(testing::serverSettings(socket, dbname));
    {
        auto connection = owner.open(false);
        db::executeScript(*connection, db::postgresSchemaScript());
        for (const std::string& statement :
             {"CREATE ROLE \"" + role + "\" LOGIN",
              "GRANT ALL ON ALL TABLES IN SCHEMA public TO \"" + role + "\"",
              "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO \"" + role + "\""})
            connection->execute(statement);
    }
    const fs::path folder = s.dir / "copier";
    fs::create_directories(folder);
    std::ofstream(folder / "orvex.conf")
        << "[database]\nbackend = postgresql\nhost = " << socket.string() << "\nuser = " << role
        << "\ndbname = " << dbname << "\n";
    ::testing::internal::CaptureStderr();
    auto copied = s.lab({"copy", "--to", (folder / "orvex.conf").string()});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(copied.exit, 0) << copied.err;
    EXPECT_EQ(printed, "");
    for (const std::string& text : {copied.out, copied.err}) {
        EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
        EXPECT_EQ(text.find("analyze"), std::string::npos) << text;
    }
    EXPECT_EQ(checksums(owner), checksums(*s.backend));
}

TEST(Copy, AHalfFilledTargetIsRefusedByTheCopyAndByAStation) {
    LabStudy s;
    recordSome(s);
    const std::string sentence =
        "is incomplete: a copy into it did not finish. Run orvex-lab copy "
        "again.";
    // What a copy of an earlier version, one transaction per table, left when it was cut off:
    // recorded rows, and the scenario tables still empty.
    const auto socket = testing::sharedServerSocket();
    const auto serverConf = serverTarget(socket, freshName("half"), s.dir / "half-server");
    {
        auto settings = db::readDatabaseConfig(serverConf).server;
        db::PostgresBackend target(settings);
        db::preparePostgresDatabase(target, "SELECT 1;");
        target.open(false)->execute(
            "INSERT INTO [dataGetTests] ([EventID], [Subject], [Trial]) VALUES ('jo01_001', "
            "'jo', 1)");
    }
    const fs::path fileFolder = s.dir / "half-file";
    fs::create_directories(fileFolder);
    testing::writePrivateFile(fileFolder / "orvex.conf", "[database]\npassword = Half-pass3\n");
    db::SqlCipherBackend::create(
        db::AppFolder{fileFolder}.databaseFile(), "Half-pass3",
        db::schemaScript() + "\nINSERT INTO [dataGetTests] ([EventID]) VALUES ('x');");
    for (const fs::path& conf : {serverConf, fileFolder / "orvex.conf"}) {
        SCOPED_TRACE(conf.string());
        auto run = s.lab({"copy", "--to", conf.string()});
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.err.find(sentence), std::string::npos) << run.err;
        try {
            db::openConfiguredDatabase(db::AppFolder{conf.parent_path()});
            ADD_FAILURE() << "a station started on a half-filled database";
        } catch (const db::IncompleteDatabase& e) {
            EXPECT_NE(std::string(e.what()).find(sentence), std::string::npos) << e.what();
        }
        // The tool's check of that folder says the same.
        std::ostringstream out, err;
        EXPECT_EQ(lab::runLab({"check"}, db::AppFolder{conf.parent_path()}, {out, err, false}), 1);
        EXPECT_NE(err.str().find(sentence), std::string::npos) << err.str();
    }
}

// The server restarted in the middle of the copy (an immediate stop: no connection is closed
// in order) leaves the target as it was: an empty database without a schema, or the demo
// content of a first start, never a part of the study.
TEST(Copy, ACopyCutOffByTheServerGoingDownLeavesTheTargetAsItWas) {
    if (testing::serverProgramFolder().empty()) GTEST_SKIP() << "no PostgreSQL server installed";
    LabStudy s;
    recordSome(s);
    char name[] = "/tmp/orvex-pg-cut-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    testing::PgServer server(name);
    for (bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "demo target" : "empty target");
        const auto conf = serverTarget(name, demo ? "demo" : "empty", s.dir / (demo ? "d" : "e"));
        db::PostgresBackend target(db::readDatabaseConfig(conf).server);
        if (demo) db::preparePostgresDatabase(target, db::demoContentScript());
        const auto before = demo ? checksums(target) : std::map<std::string, std::string>{};

        int copied = 0;
        lab::CopyTarget into{&target, target.describe(), true, demo, [&](const std::string&) {
                                 if (++copied == 5) {
                                     server.stop();
                                     server.start();
                                 }
                             }};
        EXPECT_THROW(lab::copyStudy(*s.backend, into), lab::LabError);
        EXPECT_GE(copied, 5);
        auto connection = target.open(true);
        if (demo) {
            EXPECT_EQ(checksums(target), before);
        } else {
            EXPECT_EQ(db::postgresSchemaVersion(*connection), 0);
        }

        // Once the server is back, the same copy goes through whole.
        into.afterTable = nullptr;
        lab::copyStudy(*s.backend, into);
        EXPECT_EQ(checksums(target), checksums(*s.backend));
    }
}

}  // namespace
}  // namespace orvex
