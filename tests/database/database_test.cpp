// Table access: the lock retry, the nested use during its pause, the error dialogs, and the
// recordset operations the system relies on.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "database/database_config.h"
#include "database/sqlcipher_backend.h"
#include "support/test_database.h"

namespace orvex {
namespace {

using testing::TestDatabase;
using ui::Answer;

// Empty experiment tables, so these tests see only the rows they write.
constexpr const char* noContent = "SELECT 1;";

// A second, independent connection to the same database holding a lock the way another program
// would: on the file its exclusive lock, or only its write lock (others may still read); on the
// server the EXCLUSIVE lock of the table written, which lets readers in either way.
class LockHolder {
public:
    explicit LockHolder(TestDatabase& t, const char* begin = "BEGIN EXCLUSIVE")
        : connection_(t.connect()) {
        if (t.server)
            t.holdWriteLock(*connection_, "dataEvents");
        else
            connection_->execute(begin);
        connection_->execute("INSERT INTO [tblVocabulary] VALUES ('Disease', 'held')");
    }
    ~LockHolder() { release(); }
    void release() {
        if (held_) connection_->execute("ROLLBACK");
        held_ = false;
    }

private:
    std::unique_ptr<db::Connection> connection_;
    bool held_ = true;
};

void addEvent(db::Database& database, const std::string& id) {
    auto rs = database.openTable("dataEvents", false, "Recording event Testing");
    rs.addNew();
    rs.setField("EventID", id);
    rs.update();
    rs.close();
    database.closeDatabase();
}

// Pause k of the lock retry lasts k squared times 1000..3999 steps.
void expectPauses(const std::vector<long long>& sleeps, std::initializer_list<int> counters) {
    ASSERT_EQ(sleeps.size(), counters.size());
    std::size_t i = 0;
    for (int k : counters) {
        EXPECT_GE(sleeps[i], 1000LL * k * k) << "pause " << i;
        EXPECT_LE(sleeps[i], 3999LL * k * k) << "pause " << i;
        ++i;
    }
}

TEST(LockRetry, LockClearedOnTheThirdTryIsInvisible) {
    TestDatabase t(noContent);
    LockHolder lock(t);
    t.host.duringSleep = [&] {
        if (t.host.sleeps.size() == 2) lock.release();
    };
    addEvent(*t.database, "jo01_001");
    EXPECT_TRUE(t.host.shown.empty());
    expectPauses(t.host.sleeps, {1, 2});
    EXPECT_EQ(t.rows("SELECT * FROM [dataEvents]").size(), 1u);
}

TEST(LockRetry, ThePausesLeaveTheRunsDrawsAlone) {
    TestDatabase t(noContent, 77);
    LockHolder lock(t);
    t.host.duringSleep = [&] {
        if (t.host.sleeps.size() == 4) lock.release();
    };
    addEvent(*t.database, "jo01_001");
    ASSERT_EQ(t.host.sleeps.size(), 4u);
    Random untouched(77);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.random.uniform(), untouched.uniform()) << i;
}

TEST(LockRetry, ElevenFailuresAskWithRetryAndYesRestartsTheCount) {
    TestDatabase t(noContent);
    LockHolder lock(t);
    t.host.answers = {Answer::Yes, Answer::No, Answer::No};
    EXPECT_THROW(addEvent(*t.database, "jo01_001"), ui::ProgramEnded);

    ASSERT_EQ(t.host.shown.size(), 3u);
    const auto& question = t.host.shown[0];
    EXPECT_EQ(question.title, "Orvex");
    EXPECT_EQ(question.icon, ui::Icon::Question);
    EXPECT_EQ(question.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(question.prompt, t.lockDescription("dataEvents") + " Retry?");
    EXPECT_EQ(t.host.shown[1].prompt, question.prompt);          // asked again ten failures later
    EXPECT_EQ(t.host.shown[2].title, "Problems opening table");  // No: the general dialog
    // Ten pauses before the first question, then counter 1 again and ten more before the second.
    expectPauses(t.host.sleeps, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
}

TEST(LockRetry, WriteLockOfAnotherProgramIsRetriedWhenTheTableIsOpened) {
    TestDatabase t(noContent);
    LockHolder lock(t, "BEGIN IMMEDIATE");  // others may still read, nobody else may write
    t.host.duringSleep = [&] { lock.release(); };
    addEvent(*t.database, "jo01_001");
    EXPECT_TRUE(t.host.shown.empty());
    expectPauses(t.host.sleeps, {1});
    EXPECT_EQ(t.rows("SELECT * FROM [dataEvents]").size(), 1u);
}

// Nothing else of the run happens while a use waits: in its pauses, under its question and its
// general dialog the run's events are frozen, so a timer that comes due does not fire and a
// click reaches no control; the run's events are not even let run. Afterwards both act again.
TEST(LockRetry, TheRunStandsStillWhileAUseWaits) {
    TestDatabase t(noContent);
    ui::Form screen("frmTest", "Test");
    screen.show();
    ui::Timer timer(screen, "tmrTick", 10);
    ui::Button button(screen, "cmdAct", "Act");
    timer.setEnabled(true);
    int ticks = 0, clicks = 0;
    timer.onTimer = [&] { ++ticks; };
    button.onClick = [&] { ++clicks; };
    std::vector<bool> frozen;
    auto meanwhile = [&] {
        frozen.push_back(ui::eventsFrozen());
        timer.fire();
        button.click();
    };
    auto lock = std::make_unique<LockHolder>(t);
    t.host.duringSleep = [&] {
        meanwhile();
        if (t.host.sleeps.size() == 12) lock.reset();
    };
    t.host.duringMessage = [&](const auto&) { meanwhile(); };
    t.host.answers = {Answer::Yes};
    addEvent(*t.database, "jo01_001");

    EXPECT_EQ(t.host.shown.size(), 1u);  // the question after ten pauses
    EXPECT_EQ(frozen, std::vector<bool>(13, true));
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(t.host.processEventsCalls, 0);
    EXPECT_EQ(t.rows("SELECT * FROM [dataEvents]").size(), 1u);
    EXPECT_FALSE(ui::eventsFrozen());
    timer.fire();
    button.click();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(clicks, 1);
}

// A password that does not open the file: the dialog names the file and the orvex.conf the
// password came from, and says what to do.
TEST(GeneralDialog, WrongPasswordNamesTheFileAndOrvexConfAndWhatToDo) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    db::SqlCipherBackend wrong(t.folder.databaseFile(), "not-the-one");
    wrong.setPasswordSource(t.folder.configFile());
    db::Database database(wrong, t.host);
    t.host.answers = {Answer::Yes, Answer::No};
    EXPECT_THROW(database.openTable("tblAppDefault", true, "Loading options"), ui::ProgramEnded);
    ASSERT_EQ(t.host.shown.size(), 2u);  // Yes retried at once, No ended the program
    for (const auto& box : t.host.shown) {
        EXPECT_EQ(box.title, "Problems opening table");
        EXPECT_EQ(box.buttons, ui::Buttons::YesNo);
        EXPECT_EQ(box.icon, ui::Icon::None);
        EXPECT_EQ(box.prompt, "Error 26: " +
                                  db::SqlCipherBackend::wrongPasswordText(t.folder.databaseFile(),
                                                                          t.folder.configFile()) +
                                  " (table tblAppDefault)\nStatus was Loading options\nRetry?");
    }
    const std::string text =
        db::SqlCipherBackend::wrongPasswordText(t.folder.databaseFile(), t.folder.configFile());
    for (const std::string& part :
         {t.folder.databaseFile().string() + " does not open with the password of " +
              t.folder.configFile().string(),
          "section [database] of " + t.folder.configFile().string(), std::string("damaged"),
          std::string("backup")})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(text.find("not-the-one"), std::string::npos);  // the password is never shown
    EXPECT_TRUE(t.host.sleeps.empty());
}

// At start-up the program takes the password of the folder's orvex.conf; one that is not the
// file's leads to the dialog naming that orvex.conf.
TEST(GeneralDialog, AStartWithAnotherOrvexConfNamesItInTheDialog) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    testing::writePrivateFile(t.folder.configFile(), "[database]\npassword = Wrong12345\n");
    auto backend = db::openConfiguredDatabase(t.folder);
    db::Database database(*backend, t.host);
    t.host.answers = {Answer::No};
    EXPECT_THROW(
        database.openTable("tblAppDefault", true, "opening tblAppDefault table for settings"),
        ui::ProgramEnded);
    ASSERT_EQ(t.host.shown.size(), 1u);
    const std::string& prompt = t.host.shown[0].prompt;
    EXPECT_EQ(prompt.rfind("Error 26: ", 0), 0u) << prompt;
    EXPECT_NE(prompt.find("with the password of " + t.folder.configFile().string()),
              std::string::npos)
        << prompt;
    EXPECT_NE(prompt.find("\nStatus was opening tblAppDefault table for settings\nRetry?"),
              std::string::npos)
        << prompt;
}

TEST(GeneralDialog, DamagedOrMissingFileEndsInTheDialogNotACrash) {
    ORVEX_FILE_ONLY();
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        int error;
    } cases[] = {
        {"missing", [](const auto& file) { std::filesystem::remove(file); }, 14},
        {"damaged",
         [](const auto& file) {
             std::ofstream out(file, std::ios::binary | std::ios::trunc);
             out << std::string(4096, 'x');
         },
         26},
    };
    for (const auto& c : cases) {
        TestDatabase t(noContent);
        c.damage(t.folder.databaseFile());
        t.host.answers = {Answer::No};
        EXPECT_THROW(t.database->openTable("dataEvents", false, "Recording event Testing"),
                     ui::ProgramEnded)
            << c.name;
        ASSERT_EQ(t.host.shown.size(), 1u) << c.name;
        EXPECT_EQ(t.host.shown[0].prompt.rfind("Error " + std::to_string(c.error) + ": ", 0), 0u)
            << c.name << ": " << t.host.shown[0].prompt;
        EXPECT_NE(t.host.shown[0].prompt.find("\nStatus was Recording event Testing\nRetry?"),
                  std::string::npos)
            << c.name;
    }
}

TEST(GeneralDialog, YesRetriesTheFailedStepAndSucceedsOnceTheFaultIsGone) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    auto file = t.folder.databaseFile();
    auto aside = file;
    aside += ".aside";
    std::filesystem::rename(file, aside);
    t.host.answers = {Answer::Yes};
    bool frozen = false;
    t.host.duringMessage = [&](const auto&) {
        frozen = ui::eventsFrozen();
        std::filesystem::rename(aside, file);
    };
    addEvent(*t.database, "jo01_001");
    EXPECT_TRUE(frozen) << "the run stands still under the dialog";
    EXPECT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.rows("SELECT * FROM [dataEvents]").size(), 1u);
}

TEST(Recordset, EmptyResultIsAtEndAtOnceWithoutAnyDialog) {
    TestDatabase t(noContent);
    auto rs = t.database->openTable("SELECT * FROM [dataTrial] WHERE [Subject] = ?", true,
                                    "Load Trial and Score", {"nobody"});
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.recordCount(), 0);
    rs.close();
    t.database->closeDatabase();
    EXPECT_TRUE(t.host.shown.empty());
}

TEST(Recordset, AddEditNavigateAndReadBack) {
    TestDatabase t(noContent);
    for (int trial : {1, 2, 3}) {
        auto rs = t.database->openTable("dataTrial", false, "Recording pre-trial information");
        rs.addNew();
        rs.setField("Subject", "jo");
        rs.setField("Trial", trial);
        rs.setField("Score", 2000);
        EXPECT_EQ(rs.field("Trial").integer(), trial);  // the row being added reads back
        rs.update();
        rs.close();
        t.database->closeDatabase();
    }
    auto rs = t.database->openTable("SELECT * FROM [dataTrial] WHERE [Subject] = ? AND [Trial] = ?",
                                    false, "Recording end of trial information", {"jo", 2});
    ASSERT_FALSE(rs.eof());
    rs.edit();
    rs.setField("Result", "Time End");
    rs.setField("EndHealth", 87.3);
    rs.update();
    rs.close();
    t.database->closeDatabase();

    auto all =
        t.database->openTable("SELECT * FROM [dataTrial] ORDER BY [Trial] DESC", true, "read");
    EXPECT_EQ(all.recordCount(), 3);
    all.moveFirst();
    EXPECT_EQ(all.field("Trial").integer(), 3);
    EXPECT_TRUE(all.field("Result").isNull());  // never written: the table's default
    all.moveNext();
    EXPECT_EQ(all.field("Result").text(), "Time End");
    EXPECT_DOUBLE_EQ(all.field("EndHealth").number(), 87.3);
    all.moveLast();
    EXPECT_EQ(all.field("Trial").integer(), 1);
    all.moveNext();
    EXPECT_TRUE(all.eof());
    EXPECT_THROW(all.field("NoSuchField"), std::out_of_range);
    EXPECT_THROW(all.addNew(), std::logic_error);
    all.close();
    t.database->closeDatabase();
}

TEST(Recordset, ParametersAreMatchedAsPlainText) {
    TestDatabase t(noContent);
    for (const char* name : {"O'Brien_%", "OxBrienab"}) {
        auto rs = t.database->openTable("SubjectInfo", false, "Recording subject");
        rs.addNew();
        rs.setField("Subject", name);
        rs.update();
        rs.close();
        t.database->closeDatabase();
    }
    auto rs = t.database->openTable("SELECT * FROM [SubjectInfo] WHERE [Subject] = ?", true,
                                    "New User Check", {"O'Brien_%"});
    EXPECT_EQ(rs.recordCount(), 1);
    rs.close();
    t.database->closeDatabase();
}

}  // namespace
}  // namespace orvex
