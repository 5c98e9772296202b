// The experiment database on disk: where it lies, how it is protected, and that a row reported
// stored survives the program dying right after.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "database/database_config.h"
#include "database/table_description.h"
#include "support/test_database.h"

namespace orvex {
namespace {

using testing::TestDatabase;

std::filesystem::path freshFolder(const char* name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("orvex-storage-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(Storage, FirstStartWritesAPrivateConfigAndAnEncryptedDatabaseWithAllTables) {
    ORVEX_FILE_ONLY();
    db::AppFolder folder{freshFolder("first")};
    std::string password = db::prepareAppFolder(folder);
    EXPECT_EQ(password.size(), 10u);
    struct stat info {};
    ASSERT_EQ(::stat(folder.configFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    auto made = std::filesystem::last_write_time(folder.databaseFile());
    EXPECT_EQ(db::prepareAppFolder(folder), password);  // read back, not replaced
    EXPECT_EQ(std::filesystem::last_write_time(folder.databaseFile()), made);
    // Nothing but the two files and the data folder is left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.root))
        names.push_back(std::filesystem::relative(entry.path(), folder.root).string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data", "data/OrvexData.db", "orvex.conf"}));

    // Plain SQLite cannot read it.
    EXPECT_THROW(db::SqlCipherBackend::openPlain(folder.databaseFile(), false), db::EngineError);
    // The engine opens it with the configured password, and it holds every table described.
    db::SqlCipherBackend backend(folder.databaseFile(), password);
    auto statement =
        backend.open(true)->query("SELECT count(*) FROM sqlite_master WHERE type = 'table'", {});
    std::vector<db::Value> row;
    ASSERT_TRUE(statement->step(row));
    EXPECT_EQ(row[0].integer(), static_cast<std::int64_t>(db::allTables().size()));
    std::filesystem::remove_all(folder.root);
}

TEST(Storage, TheCommandLineEngineOpensTheFileWithThePassword) {
    ORVEX_FILE_ONLY();
    if (std::system("command -v sqlcipher >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlcipher";
    db::AppFolder folder{freshFolder("cli")};
    std::string password = db::prepareAppFolder(folder);
    std::string command = "sqlcipher '" + folder.databaseFile().string() + "' \"PRAGMA key = '" +
                          password + "'; SELECT count(*) FROM [tblAppDefault];\" 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    std::string output;
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
    EXPECT_EQ(output, "2\n");
    std::filesystem::remove_all(folder.root);
}

TEST(Storage, ConfigWithoutAPasswordIsReportedNotGuessed) {
    ORVEX_FILE_ONLY();
    db::AppFolder folder{freshFolder("nopassword")};
    std::ofstream(folder.configFile()) << "[database]\n# password = none yet\n";
    EXPECT_THROW(db::prepareAppFolder(folder), std::runtime_error);
    std::filesystem::remove_all(folder.root);
}

// A password every account may read is refused, whether the file's or a server's; the owner and
// a lab's group may read it, and a file with no password in it is no secret.
TEST(Storage, AConfigWithAPasswordOthersMayReadIsRefusedNamingTheFileAndTheRemedy) {
    ORVEX_FILE_ONLY();
    struct Case {
        const char* text;
        unsigned mode;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"[database]\npassword = Test-pass1\n", 0644, true},
        {"[database]\npassword = Test-pass1\n", 0604, true},
        {"[database]\nbackend = postgresql\nhost = db\npassword = station-7\n", 0644, true},
        {"[database]\npassword = Test-pass1\n", 0640, false},
        {"[database]\npassword = Test-pass1\n", 0600, false},
        {"[database]\nbackend = postgresql\nhost = db\nservice = orvex\n", 0644, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
        db::AppFolder folder{freshFolder("readable")};
        std::ofstream(folder.configFile()) << c.text;
        std::filesystem::permissions(folder.configFile(), std::filesystem::perms(c.mode));
        try {
            db::readDatabaseConfig(folder.configFile());
            EXPECT_FALSE(c.refused) << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.refused) << e.what();
            const std::string message = e.what();
            EXPECT_NE(message.find("chmod o-r " + folder.configFile().string()), std::string::npos)
                << message;
        }
        std::filesystem::remove_all(folder.root);
    }
}

TEST(Storage, PasswordIsReadFromItsSectionOnly) {
    ORVEX_FILE_ONLY();
    db::AppFolder folder{freshFolder("sections")};
    testing::writePrivateFile(
        folder.configFile(), "[other]\npassword = wrong\n\n[database]\n  Password =  right-one \n");
    EXPECT_EQ(db::prepareAppFolder(folder), "right-one");
    std::filesystem::remove_all(folder.root);
}

// A child process writes one event as the system does and is killed at once: after the use has
// returned, or before its recordset is closed.
void writeThenDie(TestDatabase& t, bool closeFirst) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto rs = t.database->openTable("dataEvents", false, "Recording event Testing");
        rs.addNew();
        rs.setField("EventID", "jo01_001");
        rs.update();
        if (closeFirst) {
            rs.close();
            t.database->closeDatabase();
        }
        char done = 1;
        (void)!::write(ready[1], &done, 1);
        ::raise(SIGKILL);
    }
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(WIFSIGNALED(status));
}

TEST(Storage, ARowReportedStoredSurvivesACrash) {
    TestDatabase t("SELECT 1;");
    writeThenDie(t, true);
    EXPECT_EQ(t.rows("SELECT * FROM [dataEvents]").size(), 1u);
}

TEST(Storage, AUseCutOffBeforeItEndsLeavesNoHalfWrittenData) {
    TestDatabase t("SELECT 1;");
    writeThenDie(t, false);
    EXPECT_TRUE(t.rows("SELECT * FROM [dataEvents]").empty());
    if (!t.server) {
        EXPECT_EQ(t.rows("PRAGMA integrity_check")[0]["integrity_check"].text(), "ok");
    }
    // and the file takes the next row as usual
    auto rs = t.database->openTable("dataEvents", false, "Recording event Testing");
    rs.addNew();
    rs.setField("EventID", "jo01_002");
    rs.update();
    rs.close();
    t.database->closeDatabase();
    EXPECT_EQ(t.rows("SELECT * FROM [dataEvents]").size(), 1u);
}

}  // namespace
}  // namespace orvex
