// What start-up makes of the application folder: a first start, a folder missing one of its two
// files, orvex.conf as editors save it, a file of an older or newer program, two programs
// starting at once, and the one-copy rule.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "database/schema_upgrade.h"
#include "support/test_database.h"

namespace orvex {
namespace {

using testing::TestDatabase;

// The process id keeps test programs running side by side apart, and removing the folder first
// clears what an earlier run with the same id left. Within one program the caller must pass a
// different name for each folder, or one call would wipe the folder of another, and must remove it
// when done.
std::filesystem::path freshFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("orvex-folder-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Lists files and folders at every depth, relative to root. Directory iteration has no fixed
// order, so the names are sorted to compare with a literal list.
std::vector<std::string> listing(const std::filesystem::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.push_back(std::filesystem::relative(entry.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeConfig(const db::AppFolder& folder, const std::string& text) {
    testing::writePrivateFile(folder.configFile(), text);
}

TEST(AppFolder, ConfigSavedWithAByteOrderMarkReadsAsWithout) {
    ORVEX_FILE_ONLY();
    db::AppFolder folder{freshFolder("bom")};
    // The three mark bytes stand before the "[", so a reader that kept them would not recognise
    // the section line. The CRLF ends must not become part of the password either.
    writeConfig(folder, "\xEF\xBB\xBF[database]\r\npassword = Test-pass1\r\n");
    EXPECT_EQ(db::prepareAppFolder(folder), "Test-pass1");
    std::filesystem::remove_all(folder.root);
}

TEST(AppFolder, MissingConfigBesideADatabaseIsReportedAndNoNewPasswordWritten) {
    ORVEX_FILE_ONLY();
    TestDatabase t("SELECT 1;");
    // Caught by hand rather than with EXPECT_THROW, because the message has to name both the
    // missing file and the database it belongs to.
    try {
        db::prepareAppFolder(t.folder);
        FAIL() << "a database without its orvex.conf was accepted";
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        EXPECT_NE(message.find(t.folder.configFile().string() + " is missing"), std::string::npos)
            << message;
        EXPECT_NE(message.find(t.folder.databaseFile().string()), std::string::npos) << message;
    }
    // A newly written orvex.conf would hold a password that does not open the existing database,
    // so the refusal must leave none behind.
    EXPECT_FALSE(std::filesystem::exists(t.folder.configFile()));
}

TEST(AppFolder, MissingDatabaseBesideItsConfigIsNotReplacedButReportedWithItsPath) {
    ORVEX_FILE_ONLY();
    TestDatabase t;
    writeConfig(t.folder, "[database]\npassword = " + t.password + "\n");
    std::filesystem::remove(t.folder.databaseFile());
    // Preparing the folder succeeds and returns the configured password; the missing database
    // comes to light only when a table is first opened, below.
    EXPECT_EQ(db::prepareAppFolder(t.folder), t.password);
    EXPECT_FALSE(std::filesystem::exists(t.folder.databaseFile()));

    // The single answer declines the retry, which makes the program end; the scripted host turns
    // that into ProgramEnded. A second Yes/No box would find the queue empty and fail the test.
    t.host.answers = {ui::Answer::No};
    // The first use of a start-up: the scenario list for the login screen.
    EXPECT_THROW(t.database->openTable("SELECT * FROM [tblAppDefault] ORDER BY [Setting]", true,
                                       "opening tblAppDefault table for settings"),
                 ui::ProgramEnded);
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].title, "Problems opening table");
    EXPECT_EQ(t.host.shown[0].prompt,
              "Error 14: unable to open database file: there is no file " +
                  t.folder.databaseFile().string() +
                  " (table tblAppDefault)\nStatus was opening tblAppDefault table for settings"
                  "\nRetry?");
    // SQLite can create a file that is missing when it opens it, which would put an empty database
    // in place of the lost one. The failed opening must not have done so.
    EXPECT_FALSE(std::filesystem::exists(t.folder.databaseFile()));
}

// The columns of every table, as the engine describes them.
std::map<std::string, std::string> columnsOf(TestDatabase& t) {
    // Each table maps to a run of ";name type default" pieces. The semicolon before a name and the
    // blank after it are what dump searches for, so the two functions must change together.
    std::map<std::string, std::string> columns;
    for (auto& table : t.rows("SELECT [name] FROM sqlite_master WHERE [type] = 'table'")) {
        const std::string name = table["name"].text();
        // table_info gives the columns in the order of the table, so comparing two of these maps
        // also compares column order.
        for (auto& column : t.rows("PRAGMA table_info([" + name + "])"))
            columns[name] += ";" + column["name"].text() + " " + column["type"].text() + " " +
                             column["dflt_value"].text();
    }
    return columns;
}

// Every row of the tables a file held before its upgrade, of the columns it held then, as text
// in stored order.
std::string dump(TestDatabase& t, const std::map<std::string, std::string>& heldBefore) {
    std::ostringstream out;
    // The map is sorted by table name, so two dumps taken with the same heldBefore list the tables
    // in the same order and can be compared as text.
    for (const auto& [name, columns] : heldBefore) {
        out << "== " << name << "\n";
        for (auto& row : t.rows("SELECT * FROM [" + name + "] ORDER BY rowid")) {
            // Columns added by the upgrade are skipped, as they are not in heldBefore. The
            // delimiters make the search match whole names: ";Trial " is not found in ";TrialType
            // ".
            for (auto& [field, value] : row)
                if (columns.find(";" + field + " ") != std::string::npos)
                    out << field << "=" << (value.isNull() ? "<null>" : value.text()) << ";";
            out << "\n";
        }
    }
    return out.str();
}

// SQLite keeps no SQL text for the indexes it makes itself for PRIMARY KEY and UNIQUE, so those
// are left out. The others are compared by their full CREATE INDEX text, spelling included.
std::string indexes(TestDatabase& t) {
    std::string out;
    for (auto& row : t.rows("SELECT [name], [sql] FROM sqlite_master WHERE [type] = 'index' "
                            "AND [sql] IS NOT NULL ORDER BY [name]"))
        out += row["name"].text() + ": " + row["sql"].text() + "\n";
    return out;
}

std::string unversionedSchema() {
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) +
                     "/tests/database/fixtures/schema_unversioned.sql");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SchemaUpgrade, FileFromBeforeVersionsIsBroughtUpToDateKeepingEveryRow) {
    ORVEX_FILE_ONLY();
    // Serves as the yardstick: after the upgrade, the columns and indexes of t must equal those of
    // this file.
    TestDatabase current;  // the schema a new file gets
    TestDatabase t("SELECT 1;");
    // The file is replaced by one with the old schema under the same path and password, so that
    // the backend t already holds opens the old file from here on.
    std::filesystem::remove(t.folder.databaseFile());
    db::SqlCipherBackend::create(t.folder.databaseFile(), t.password,
                                 unversionedSchema() + "\n" + db::demoContentScript());
    // The accented name matters: at the end it is looked up in another letter case, which the
    // ASCII-only case rules built into SQLite would miss.
    t.execute("INSERT INTO [SubjectInfo] ([Subject], [Major]) VALUES ('Émile', 'Nursing')");
    t.execute("INSERT INTO [SubjectSettings] VALUES ('Émile', 'Clinic', 'Flu,Cold', 'Cough')");
    t.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score]) VALUES "
        "('Émile', 'Clinic', 1, 2000), ('Émile', 'Clinic', 2, 2150)");
    t.execute(
        "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial]) VALUES ('Émile02_001', 'Émile', "
        "2)");
    // SQLite reports 0 for a file whose version was never set. Were it anything else, the test
    // would not be starting from an unversioned file.
    ASSERT_EQ(t.rows("PRAGMA user_version")[0]["user_version"].integer(), 0);
    // Both snapshots must be taken before the upgrade. The column list is reused for the second
    // dump, so that old and new rows are compared over the same columns.
    const auto heldBefore = columnsOf(t);
    const std::string before = dump(t, heldBefore);

    // Without this file prepareAppFolder would report a database that lacks its orvex.conf.
    writeConfig(t.folder, "[database]\npassword = " + t.password + "\n");
    EXPECT_EQ(db::prepareAppFolder(t.folder), t.password);
    db::bringUpToDate(*t.backend, t.folder.databaseFile());

    EXPECT_EQ(t.rows("PRAGMA user_version")[0]["user_version"].integer(), db::currentSchemaVersion);
    EXPECT_EQ(dump(t, heldBefore), before);
    // Data kept is not enough: an upgraded file must also end with the same tables, column order,
    // types and defaults as a new one.
    EXPECT_EQ(columnsOf(t), columnsOf(current));
    EXPECT_EQ(indexes(t), indexes(current));
    EXPECT_EQ(t.rows("PRAGMA integrity_check")[0]["integrity_check"].text(), "ok");
    // Finds trials 1 and 2 of "Émile" by the name "émile". SQLite has no casefold of its own, so
    // this also shows that the function is available on the connection.
    EXPECT_EQ(t.rows("SELECT * FROM [dataTrial] WHERE casefold([Subject]) = casefold(?)", {"émile"})
                  .size(),
              2u);
    // A second start finds nothing to do.
    auto changed = std::filesystem::last_write_time(t.folder.databaseFile());
    db::bringUpToDate(*t.backend, t.folder.databaseFile());
    // An unchanged modification time shows that the second run wrote nothing, not merely that it
    // wrote the same content.
    EXPECT_EQ(std::filesystem::last_write_time(t.folder.databaseFile()), changed);
}

TEST(SchemaUpgrade, FileOfANewerProgramIsRefusedAndLeftAsItIs) {
    ORVEX_FILE_ONLY();
    TestDatabase t("SELECT 1;");
    // One past the current version is the nearest case that must be refused.
    t.execute("PRAGMA user_version = " + std::to_string(db::currentSchemaVersion + 1));
    try {
        db::bringUpToDate(*t.backend, t.folder.databaseFile());
        FAIL() << "a file of a newer program was accepted";
    } catch (const db::NewerDatabaseFile& e) {
        EXPECT_NE(std::string(e.what()).find(t.folder.databaseFile().string() +
                                             " was made by a newer version of Orvex"),
                  std::string::npos)
            << e.what();
    }
    // The version must still be the higher one: lowering it would make the file pass for one this
    // program knows.
    EXPECT_EQ(t.rows("PRAGMA user_version")[0]["user_version"].integer(),
              db::currentSchemaVersion + 1);
}

// Two programs started at the same moment on an empty folder, forty times: each round ends with
// one whole database and one orvex.conf, both programs hold the password of that orvex.conf,
// and the database opens with it. Rounds run eight at a time, as each costs a few key
// derivations.
TEST(AppFolder, TwoFirstStartsAtOnceMakeOneSoundDatabaseThatBothOpen) {
    ORVEX_FILE_ONLY();
    auto root = freshFolder("race");
    const int rounds = 40, together = 8;
    for (int first = 0; first < rounds; first += together) {
        // Nothing is ever written to this pipe. A read on it blocks while a write end is open
        // anywhere, so each child closes its inherited copy, and the parent's close then releases
        // all sixteen children of the batch together.
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        struct Start {
            pid_t pid;
            int answer;  // the password the copy ended up with, written back by it
        };
        std::vector<std::pair<int, Start>> starts;
        for (int round = first; round < first + together; ++round) {
            db::AppFolder folder{root / std::to_string(round)};
            std::filesystem::create_directories(folder.root);
            for (int copy = 0; copy < 2; ++copy) {
                int answer[2];
                // One pipe per child, so that answers cannot mix. The parent closes its write end
                // after the fork, so its later read ends even if the child dies without answering.
                ASSERT_EQ(::pipe(answer), 0);
                pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    ::close(gate[1]);
                    char go;
                    (void)!::read(gate[0], &go, 1);  // all wait here, then start together
                    // The child must leave through _exit on both paths. Otherwise it would go on
                    // running the parent's test loop and the rest of the test program as a second
                    // copy.
                    try {
                        std::string password = db::prepareAppFolder(folder);
                        (void)!::write(answer[1], password.data(), password.size());
                        ::_exit(0);
                    } catch (...) {
                        ::_exit(3);
                    }
                }
                ::close(answer[1]);
                starts.push_back({round, {child, answer[0]}});
            }
        }
        ::close(gate[0]);
        ::close(gate[1]);  // opens the gate: every read returns
        std::map<int, std::vector<std::string>> passwords;
        for (auto& [round, start] : starts) {
            char buffer[64] = {};
            // Waits until the child has written its password or has ended. One read is enough for
            // a short password, but one longer than the 64 bytes of the buffer would be cut.
            ssize_t n = ::read(start.answer, buffer, sizeof buffer);
            ::close(start.answer);
            int status = 0;
            ::waitpid(start.pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
            // A child that gave no answer adds an empty text, so each round still has two entries
            // and the comparison below shows the difference.
            passwords[round].emplace_back(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        }
        for (auto& [round, both] : passwords) {
            db::AppFolder folder{root / std::to_string(round)};
            // The list must match exactly, so a temporary or lock file left over from the race
            // fails the round too.
            EXPECT_EQ(listing(folder.root),
                      (std::vector<std::string>{"data", "data/OrvexData.db", "orvex.conf"}))
                << "round " << round;
            ASSERT_EQ(both.size(), 2u);
            EXPECT_EQ(both[0], both[1]) << "round " << round;
            // Equal answers alone would not show that the password belongs to the database that
            // survived; opening the file with it does.
            db::SqlCipherBackend backend(folder.databaseFile(), both[0]);
            auto statement = backend.open(true)->query("PRAGMA integrity_check", {});
            std::vector<db::Value> row;
            ASSERT_TRUE(statement->step(row)) << "round " << round;
            EXPECT_EQ(row[0].text(), "ok") << "round " << round;
        }
        // Stops after the first batch with a failure, since further rounds would cost time and
        // repeat the same report.
        if (::testing::Test::HasFailure()) break;
    }
    std::filesystem::remove_all(root);
}

TEST(OneCopy, SecondWriterOfTheSameFileIsRefusedWhileTheFirstRuns) {
    ORVEX_FILE_ONLY();
    db::AppFolder folder{freshFolder("onecopy")};
    db::AppFolder other{freshFolder("onecopy-other")};
    {
        // This lock lives until the closing brace of the block, and the attempts inside the block
        // depend on it. The folder starts without "data", so the checks below also show that
        // taking the lock creates it.
        db::WriterLock first(folder.databaseFile());
        // The lock lies beside the database, never on the file the engine locks itself.
        EXPECT_EQ(folder.lockFile(), folder.root / "data" / "OrvexData.db.lock");
        EXPECT_TRUE(std::filesystem::exists(folder.lockFile()));
        // The same file under another spelling, through a link, or from another folder's --db.
        std::filesystem::create_directory_symlink(folder.root / "data", other.root / "linked");
        // The lock must be tied to the file a path leads to, not to its spelling: the direct path,
        // one with an extra "." and one through a link all have to meet the same lock.
        for (const auto& path : {folder.databaseFile(), folder.root / "data" / "." / "OrvexData.db",
                                 other.root / "linked" / "OrvexData.db"}) {
            SCOPED_TRACE(path.string());
            try {
                db::WriterLock second(path);
                ADD_FAILURE() << "a second writer was let in";
            } catch (const db::AlreadyRunning& e) {
                std::string message = e.what();
                // Holder and challenger are the same process here, so the message carries this
                // process's own id. The lock must therefore also work within one process, which
                // classic POSIX record locks do not.
                EXPECT_NE(message.find(" is in use by process " + std::to_string(::getpid())),
                          std::string::npos)
                    << message;
                EXPECT_NE(message.find("Only one program may write to a database file at a time"),
                          std::string::npos)
                    << message;
            }
        }
        db::WriterLock elsewhere(other.databaseFile());  // another file is another matter
    }
    // Fails with an exception if the end of the block did not release the first lock. It is still
    // held while the folder is removed, which Linux allows for open files.
    db::WriterLock afterwards(folder.databaseFile());  // the first has ended
    std::filesystem::remove_all(folder.root);
    std::filesystem::remove_all(other.root);
}

TEST(OneCopy, ACopyThatCrashedDoesNotBlockTheNextStart) {
    ORVEX_FILE_ONLY();
    db::AppFolder folder{freshFolder("crashed")};
    // Carries one byte from the child once it holds the lock. Without that signal the parent could
    // try first, get the lock itself and fail the check.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Held while the child pauses. SIGKILL ends the process without running destructors, so
        // nothing in the program gets a chance to give the lock back.
        db::WriterLock lock(folder.databaseFile());
        char done = 1;
        (void)!::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    EXPECT_THROW(db::WriterLock while_it_runs(folder.databaseFile()), db::AlreadyRunning);
    ::kill(child, SIGKILL);
    // The child must be reaped before the next attempt, since kill only sends the signal and the
    // process could still hold the lock for a moment.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The lock file may still lie there after the crash, so its mere existence must not count as
    // being locked.
    EXPECT_NO_THROW(db::WriterLock next(folder.databaseFile()));
    std::filesystem::remove_all(folder.root);
}

}  // namespace
}  // namespace orvex
