// The choice of database in orvex.conf: nothing changes for a folder that never names one, a
// server is configured by its section, and its password reaches no message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "database/database_config.h"
#include "database/postgres_schema.h"
#include "support/pg_server.h"
#include "support/test_database.h"

namespace orvex {
namespace {

using db::DatabaseConfig;

// Starts from an empty folder even if a run with the same process id left one behind. Each test
// passes its own name and removes the folder at its end.
std::filesystem::path freshFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("orvex-config-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(DatabaseConfig, SectionDatabaseChoosesTheBackendAndTheServersSettings) {
    auto dir = freshFolder("read");
    auto file = dir / "orvex.conf";
    // The server case mixes letter case, blanks around "=" and CRLF ends, which must all be
    // tolerated. Its password shows that a line splits at the first "=" and that inner blanks
    // stay: "s=cret pass" arrives whole.
    struct Case {
        const char* text;
        DatabaseConfig::Kind kind;
        db::PostgresSettings server;
    } cases[] = {
        {"[database]\npassword = Abcdefgh23\n", DatabaseConfig::Kind::File, {}},
        {"[database]\nbackend = SQLCipher\npassword = Abcdefgh23\n",
         DatabaseConfig::Kind::File,
         {}},
        // Only section [database] counts.
        {"[lab]\nbackend = postgresql\n[database]\npassword = x\n", DatabaseConfig::Kind::File, {}},
        {"[database]\r\n Backend = PostgreSQL \r\nHost = db.lab\r\nport=5433\r\ndbname = study7\r\n"
         "user = station\r\npassword = s=cret pass\r\nsslmode = require\r\n",
         DatabaseConfig::Kind::Server,
         {"db.lab", "5433", "study7", "station", "s=cret pass", "require", "", 200}},
        {"[database]\nbackend = postgresql\nservice = orvexlab\n",
         DatabaseConfig::Kind::Server,
         {"", "", "", "", "", "", "orvexlab", 200}},
    };
    for (const auto& c : cases) {
        testing::writePrivateFile(file, c.text);
        auto config = db::readDatabaseConfig(file);
        EXPECT_EQ(config.kind, c.kind) << c.text;
        const auto& s = config.server;
        // Compares the seven text settings as one tuple. The number that ends the server entries
        // in the table is not part of the comparison.
        EXPECT_EQ(std::tie(s.host, s.port, s.dbname, s.user, s.password, s.sslmode, s.service),
                  std::tie(c.server.host, c.server.port, c.server.dbname, c.server.user,
                           c.server.password, c.server.sslmode, c.server.service))
            << c.text;
    }
    // An unknown backend must stop the start. Falling back to the file would leave the station
    // working on a different database than the one configured.
    std::ofstream(file, std::ios::trunc) << "[database]\nbackend = mysql\n";
    EXPECT_THROW(db::readDatabaseConfig(file), std::runtime_error);
    std::filesystem::remove_all(dir);
}

TEST(DatabaseConfig, AFolderThatNamesNoBackendStartsWithItsFileAsBefore) {
    db::AppFolder folder{freshFolder("file")};
    auto backend = db::openConfiguredDatabase(folder);  // a first start
    // The cast gives null for any other backend, so this checks which kind was chosen, not only
    // that one was opened.
    EXPECT_NE(dynamic_cast<db::SqlCipherBackend*>(backend.get()), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder.databaseFile()));
    // The column count shows that the first start created the tables and not just an empty file.
    EXPECT_EQ(backend->open(true)->query("SELECT * FROM [tblAppDefault]", {})->columns().size(),
              31u);
    std::filesystem::remove_all(folder.root);
}

TEST(DatabaseConfig, ServerNamedInTheConfigGetsSchemaAndDemoContentOnceAndNoFileIsMade) {
    if (!testing::onServer()) GTEST_SKIP() << "runs in the server pass";
    testing::TestDatabase t("SELECT 1;");  // the test's server, with a database to spare
    // Derived from the test's own database name, so it does not clash with that database on the
    // shared server.
    std::string dbname = t.serverDatabase + "_conf";
    t.connect()->execute("CREATE DATABASE \"" + dbname + "\"");  // names of digits and letters
    db::AppFolder folder{freshFolder("server")};
    std::ofstream(folder.configFile())
        << "[database]\nbackend = postgresql\nhost = " << testing::sharedServerSocket().string()
        << "\nuser = orvex\ndbname = " << dbname << "\n";
    // The second start meets a database that is already filled. Adding the demo content again
    // would raise the count above 2.
    for (int start = 0; start < 2; ++start) {
        auto backend = db::openConfiguredDatabase(folder);
        auto statement = backend->open(true)->query("SELECT count(*) FROM [tblAppDefault]", {});
        std::vector<db::Value> row;
        ASSERT_TRUE(statement->step(row));
        EXPECT_EQ(row[0].integer(), 2) << "start " << start;  // the demo scenarios, once
    }
    EXPECT_FALSE(std::filesystem::exists(folder.databaseFile()));
    // PostgreSQL refuses to drop a database that still has sessions; FORCE ends them first. The
    // command runs over a connection to another database, as the current one cannot be dropped.
    t.connect()->execute("DROP DATABASE \"" + dbname + "\" WITH (FORCE)");
    std::filesystem::remove_all(folder.root);
}

TEST(DatabaseConfig, TheServersPasswordReachesNoMessage) {
    db::PostgresSettings settings;
    // The PostgreSQL client takes a host that begins with "/" as the folder of a Unix socket. As
    // it does not exist, the connection fails at once, with no network or server needed.
    settings.host = "/nonexistent-orvex-socket-folder";
    settings.user = "station";
    settings.dbname = "orvex";
    settings.password = "Very-s3cret";
    db::PostgresBackend backend(settings);
    EXPECT_EQ(backend.describe().find("Very-s3cret"), std::string::npos);
    try {
        backend.open(false);
        ADD_FAILURE() << "connected to a server that is not there";
    } catch (const db::EngineError& e) {
        // PostgreSQL's code for a failed connection. Checking it makes sure the message examined
        // next comes from the connection attempt and not from some other error.
        EXPECT_EQ(e.codeText(), "08006");
        EXPECT_EQ(std::string(e.what()).find("Very-s3cret"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace orvex
