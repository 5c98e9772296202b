// Storing and reading when the file misbehaves after openTable has returned: a reader of another
// program in the way of the commit, a lock taken just after the open, a damaged page, a folder
// that takes no new file, a full disk, and a writer that died in the middle of a write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "support/test_database.h"

namespace orvex {
namespace {

using testing::TestDatabase;
using ui::Answer;

constexpr const char* noContent = "SELECT 1;";

void addEvent(db::Database& database, const std::string& id,
              const std::string& status = "Recording event Testing") {
    auto rs = database.openTable("dataEvents", false, status);
    rs.addNew();
    rs.setField("EventID", id);
    rs.update();
    rs.close();
    database.closeDatabase();
}

std::vector<std::string> eventIds(TestDatabase& t) {
    std::vector<std::string> ids;
    for (auto& row : t.rows("SELECT [EventID] FROM [dataEvents] ORDER BY rowid"))
        ids.push_back(row["EventID"].text());
    return ids;
}

// Descriptors of this process open on the file: what a connection left open would hold.
int openDescriptorsOn(const std::filesystem::path& file) {
    int count = 0;
    std::error_code error;
    auto target = std::filesystem::canonical(file, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) == target) ++count;
    }
    return count;
}

// Another program (a researcher's shell, an analysis script) in the middle of a read
// transaction: it holds the file's shared lock until it commits. Readers on the server keep no
// writer out; what stands in the way of a store there is a row lock, as a researcher's
// SELECT … FOR UPDATE of the trial rows holds it.
class Reader {
public:
    explicit Reader(TestDatabase& t) : connection_(t.connect(!t.server)) {
        connection_->execute("BEGIN");
        auto statement = connection_->query(t.server ? "SELECT * FROM [dataTrial] FOR UPDATE"
                                                     : "SELECT count(*) FROM [tblAppDefault]",
                                            {});
        std::vector<db::Value> row;
        statement->step(row);
    }
    void finish() {
        if (reading_) connection_->execute("COMMIT");
        reading_ = false;
    }

private:
    std::unique_ptr<db::Connection> connection_;
    bool reading_ = true;
};

// Pause k of the lock retry lasts k squared times 1000..3999 steps of one microsecond.
void expectPauses(const std::vector<long long>& sleeps, const std::vector<int>& counters) {
    ASSERT_EQ(sleeps.size(), counters.size());
    for (std::size_t i = 0; i < sleeps.size(); ++i) {
        long long k = counters[i];
        EXPECT_GE(sleeps[i], 1000 * k * k) << "pause " << i;
        EXPECT_LE(sleeps[i], 3999 * k * k) << "pause " << i;
    }
}

TEST(StoreUnderAReader, StoringWaitsForAReaderOfAnotherProgramInsteadOfLosingTheRow) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    Reader reader(t);
    t.host.duringSleep = [&] {
        if (t.host.sleeps.size() == 2) reader.finish();
    };
    addEvent(*t.database, "jo01_001");
    EXPECT_TRUE(t.host.shown.empty());
    expectPauses(t.host.sleeps, {1, 2});
    EXPECT_EQ(eventIds(t), (std::vector<std::string>{"jo01_001"}));
}

// The pauses are drawn apart from the run's generator: a seeded run makes the same draws however
// often its uses wait for a lock.
TEST(StoreUnderAReader, WaitingForALockLeavesTheRunsDrawsWhereTheyWere) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    Random untouched(12345);
    const double next = untouched.uniform();
    Reader reader(t);
    t.host.duringSleep = [&] {
        if (t.host.sleeps.size() == 3) reader.finish();
    };
    addEvent(*t.database, "jo01_001");
    ASSERT_EQ(t.host.sleeps.size(), 3u);
    EXPECT_EQ(t.random.drawCount(), 0u);
    EXPECT_EQ(t.random.uniform(), next);
}

// A reader that goes on for a long time (a minute, for the moderator): the store is retried with
// the growing pauses, the question comes after every ten, and the row is stored once the reader
// lets go. Here the reader lets go in the 25th pause, after two questions answered Yes.
TEST(StoreUnderAReader, LongReadMeansRetriesAndQuestionsButNoRowLostAndNoConnectionLeft) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    addEvent(*t.database, "jo01_001");
    auto reader = std::make_unique<Reader>(t);
    t.host.duringSleep = [&] {
        if (t.host.sleeps.size() == 25) reader->finish();
    };
    t.host.answers = {Answer::Yes, Answer::Yes};
    addEvent(*t.database, "jo01_002");

    ASSERT_EQ(t.host.shown.size(), 2u);
    for (const auto& box : t.host.shown) {
        EXPECT_EQ(box.prompt, "database is locked Retry?");
        EXPECT_EQ(box.title, "Orvex");
        EXPECT_EQ(box.icon, ui::Icon::Question);
    }
    std::vector<int> expected;
    for (int round = 0; round < 2; ++round)
        for (int k = 1; k <= 10; ++k) expected.push_back(k);
    for (int k = 1; k <= 5; ++k) expected.push_back(k);
    expectPauses(t.host.sleeps, expected);
    EXPECT_EQ(eventIds(t), (std::vector<std::string>{"jo01_001", "jo01_002"}));
    EXPECT_FALSE(t.database->isOpen());
    reader.reset();
    EXPECT_EQ(openDescriptorsOn(t.folder.databaseFile()), 0);
}

TEST(StoreUnderAReader, EditOfARowIsStoredOnceTheReaderLetsGo) {
    TestDatabase t(noContent);
    t.execute("INSERT INTO [dataTrial] ([Subject], [Trial]) VALUES ('jo', 1)");
    Reader reader(t);
    t.host.duringSleep = [&] { reader.finish(); };
    auto rs = t.database->openTable("SELECT * FROM [dataTrial] WHERE [Subject] = ? AND [Trial] = ?",
                                    false, "Recording end of trial information", {"jo", 1});
    ASSERT_FALSE(rs.eof());
    rs.edit();
    rs.setField("Result", "Saved");
    rs.update();
    rs.close();
    t.database->closeDatabase();
    auto rows = t.rows("SELECT [Result] FROM [dataTrial]");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Result"].text(), "Saved");
    EXPECT_EQ(t.host.sleeps.size(), 1u);
}

TEST(AfterOpenTable, LockTakenRightAfterTheOpenIsNoFault) {
    TestDatabase t(noContent);
    t.execute("INSERT INTO [tblVocabulary] VALUES ('Symptom', 'Cough'), ('Symptom', 'Fever')");
    auto rs = t.database->openTable("SELECT [Term] FROM [tblVocabulary] WHERE [Type] = ?", true,
                                    "Retrieving symptoms from vocabulary table", {"Symptom"});
    // Another program starts writing the moment the table is open.
    auto writer = t.connect();
    if (t.server)
        t.holdWriteLock(*writer, "tblVocabulary");
    else
        writer->execute("BEGIN EXCLUSIVE");
    std::vector<std::string> terms;
    for (; !rs.eof(); rs.moveNext()) terms.push_back(rs.field("Term").text());
    rs.close();
    t.database->closeDatabase();
    writer->execute("ROLLBACK");
    EXPECT_EQ(terms, (std::vector<std::string>{"Cough", "Fever"}));
    EXPECT_TRUE(t.host.shown.empty());
}

// Overwrites the middle of the file's last page, where the latest rows of a growing table lie.
void damageLastPage(const std::filesystem::path& file) {
    auto size = std::filesystem::file_size(file);
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(size - 700));
    out << std::string(400, '\x5a');
}

TEST(AfterOpenTable, DamagedPageOfALaterRowGivesTheGeneralDialogWithTheStatus) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    t.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO [dataEvents] ([EventID], [Input]) "
        "SELECT 'jo01_' || i, substr(hex(zeroblob(60)), 1, 100) FROM n");
    damageLastPage(t.folder.databaseFile());
    t.host.answers = {Answer::Yes, Answer::No};
    std::size_t rows = 0;
    EXPECT_THROW(
        {
            auto rs = t.database->openTable("SELECT * FROM [dataEvents]", true, "Exporting events");
            for (; !rs.eof(); rs.moveNext()) ++rows;
        },
        ui::ProgramEnded);
    ASSERT_EQ(t.host.shown.size(), 2u);  // Yes tried again and met it again; No ended
    for (const auto& box : t.host.shown) {
        EXPECT_EQ(box.title, "Problems opening table");
        EXPECT_EQ(box.prompt,
                  "Error 11: database disk image is malformed (table dataEvents)\n"
                  "Status was Exporting events\nRetry?");
    }
}

// Runs `work` with the file permissions of an ordinary user, as the program runs at a station:
// the superuser that runs the tests could write into a read-only folder.
class OrdinaryUser {
public:
    OrdinaryUser() {
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            active_ = true;
        }
    }
    ~OrdinaryUser() { end(); }
    void end() {
        if (active_) ::setfsuid(0);
        active_ = false;
    }

private:
    bool active_ = false;
};

TEST(AfterOpenTable, ReadOnlyDataFolderAtTheStoreGivesTheDialogAndRetryStoresTheRow) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    auto data = t.folder.databaseFile().parent_path();
    std::filesystem::permissions(t.folder.databaseFile(), std::filesystem::perms(0666));
    std::filesystem::permissions(t.dir, std::filesystem::perms(0755));
    std::filesystem::permissions(data, std::filesystem::perms(0555));  // no journal can be made
    OrdinaryUser user;
    t.host.answers = {Answer::Yes};
    t.host.duringMessage = [&](const auto&) {
        user.end();
        std::filesystem::permissions(data, std::filesystem::perms(0755));  // the moderator's fix
    };
    addEvent(*t.database, "jo01_001");
    user.end();
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].title, "Problems opening table");
    EXPECT_EQ(t.host.shown[0].prompt,
              "Error 14: unable to open database file (table dataEvents)\n"
              "Status was Recording event Testing\nRetry?");
    EXPECT_EQ(eventIds(t), (std::vector<std::string>{"jo01_001"}));
    EXPECT_EQ(openDescriptorsOn(t.folder.databaseFile()), 0);
}

// A data folder made read-only with its file (a copy restored from a read-only medium, a
// `chmod -R a-w`): the engine opens the file read-only without a word, and the store is refused
// on that connection. Once the moderator has mended it, Yes must store the row, on a
// connection opened afresh rather than on the read-only one.
TEST(AfterOpenTable, ReadOnlyFileAndFolderGiveTheDialogAndRetryAfterTheFixStoresTheRowOnce) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    auto data = t.folder.databaseFile().parent_path();
    std::filesystem::permissions(t.dir, std::filesystem::perms(0755));
    std::filesystem::permissions(t.folder.databaseFile(), std::filesystem::perms(0444));
    std::filesystem::permissions(data, std::filesystem::perms(0555));
    OrdinaryUser user;
    t.host.answers = {Answer::Yes};
    t.host.duringMessage = [&](const auto&) {
        user.end();
        std::filesystem::permissions(data, std::filesystem::perms(0777));
        std::filesystem::permissions(t.folder.databaseFile(), std::filesystem::perms(0666));
    };
    addEvent(*t.database, "jo01_001");
    user.end();
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].title, "Problems opening table");
    EXPECT_EQ(t.host.shown[0].prompt.rfind("Error 8: attempt to write a readonly database", 0), 0u)
        << t.host.shown[0].prompt;
    EXPECT_EQ(eventIds(t), (std::vector<std::string>{"jo01_001"}));
    EXPECT_EQ(openDescriptorsOn(t.folder.databaseFile()), 0);
}

// A disk that is really full: a small tmpfs, filled up. A limit inside the engine
// (PRAGMA max_page_count) fails in the engine, not at the disk; a file-size limit (RLIMIT_FSIZE)
// makes writes fail with EFBIG, which the engine reports as an I/O error, not as a full disk.
// Mounting needs the right to mount; where the tests run without it, the test says so and skips.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& at) : at_(at) {
        std::filesystem::create_directories(at_);
        if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0)
            mounted_ = true;
        else
            reason_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }

    // Fills every free byte with one file.
    void fill() {
        std::FILE* out = std::fopen((at_ / "filler").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::setvbuf(out, nullptr, _IONBF, 0);
        std::string chunk(4096, 'f');
        while (std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size()) {
        }
        while (std::fwrite("f", 1, 1, out) == 1) {
        }
        std::fclose(out);
    }
    void free() { std::filesystem::remove(at_ / "filler"); }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string reason_;
};

TEST(AfterOpenTable, FullDiskAtTheStoreGivesTheDialogAndRetryAfterFreeingSpaceStoresTheRow) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    SmallDisk disk(t.dir / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.reason();
    auto file = t.dir / "disk" / "OrvexData.db";
    std::filesystem::copy_file(t.folder.databaseFile(), file);
    db::SqlCipherBackend backend(file, t.password);
    db::Database database(backend, t.host);
    addEvent(database, "jo01_001");
    disk.fill();
    t.host.answers = {Answer::Yes};
    t.host.duringMessage = [&](const auto&) { disk.free(); };
    addEvent(database, "jo01_002");
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].title, "Problems opening table");
    EXPECT_EQ(t.host.shown[0].prompt,
              "Error 13: database or disk is full (table dataEvents)\n"
              "Status was Recording event Testing\nRetry?");
    auto statement =
        backend.open(true)->query("SELECT [EventID] FROM [dataEvents] ORDER BY rowid", {});
    std::vector<std::string> ids;
    std::vector<db::Value> row;
    while (statement->step(row)) ids.push_back(row[0].text());
    EXPECT_EQ(ids, (std::vector<std::string>{"jo01_001", "jo01_002"}));
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A writer (another copy, or this program before a power cut) dies in the middle of a large
// write, after the engine has already written changed pages into the file (a cache spill): the
// file is only whole again once the journal left behind is played back.
TEST(Recovery, WriterKilledMidWriteLeavesAJournalTheNextStartRollsBack) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    for (const char* id : {"jo01_001", "jo01_002", "jo01_003"}) addEvent(*t.database, id);
    const auto file = t.folder.databaseFile();
    const std::string before = contents(file);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto connection = db::SqlCipherBackend(file, t.password).open(false);
        connection->execute("PRAGMA cache_size = 10");
        connection->execute("BEGIN IMMEDIATE");
        for (int i = 0; i < 2000; ++i)
            connection->execute(
                "INSERT INTO [dataEvents] ([EventID], [Input]) VALUES (?, ?)",
                {db::Value("spill_" + std::to_string(i)), db::Value(std::string(500, 'x'))});
        char done = 1;
        (void)!::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto journal = file;
    journal += "-journal";
    ASSERT_TRUE(std::filesystem::exists(journal));
    ASSERT_NE(contents(file), before) << "the writer should have spilled pages into the file";

    // The first use at start-up is a read-only one.
    auto rs = t.database->openTable("SELECT [EventID] FROM [dataEvents] ORDER BY rowid", true,
                                    "opening tblAppDefault table for settings");
    std::vector<std::string> ids;
    for (; !rs.eof(); rs.moveNext()) ids.push_back(rs.field("EventID").text());
    rs.close();
    t.database->closeDatabase();
    EXPECT_TRUE(t.host.shown.empty());
    EXPECT_EQ(ids, (std::vector<std::string>{"jo01_001", "jo01_002", "jo01_003"}));
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_EQ(t.rows("PRAGMA integrity_check")[0]["integrity_check"].text(), "ok");
}

}  // namespace
}  // namespace orvex
