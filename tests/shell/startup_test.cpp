// The start-up sequence of the main window, as far as login and the loading of the options.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>

#include "database/integrity_check.h"

#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/frmLogin.h"
#include "support/test_app.h"

namespace orvex {
namespace {

using testing::TestApp;

// Runs start-up against a scratch database and checks what is on the screen and in the tables when
// it stops, whether at login, at a fault or with the options loaded. Modal screens are answered by
// handlers registered before load, and quitting or answering No to a retry leaves load as
// ProgramEnded. Tests that expect a refusal count the experiment's rows, summed here over nine
// tables, to show that nothing was written. The last tests exchange the app for one on a database
// whose integrity check finds a fault either before login or during it.
std::size_t experimentRows(TestApp& t) {
    std::size_t count = 0;
    for (const char* table :
         {"SubjectInfo", "SubjectSettings", "dataTrial", "dataEvents", "dataGetTests",
          "dataTreatments", "dataGetSymptoms", "dataHypotheses", "dataHypothesisState"})
        count += t.rows(std::string("SELECT * FROM [") + table + "]").size();
    return count;
}

TEST(StartUp, QuitAtLoginEndsTheProgramWritingNothingAndLoadingNoOptions) {
    TestApp t;
    // The handler runs inside load while the login screen is up, so the quit click ends the
    // program from within that call.
    t.host.onModal("frmLogin", [&](ui::Form&) { t.app->login().cmdQuit.click(); });
    EXPECT_THROW(t.app->startup.load(), ui::ProgramEnded);
    EXPECT_EQ(experimentRows(t), 0u);
    EXPECT_FALSE(t.app->isLoaded("frmOptions"));
    EXPECT_FALSE(t.app->isLoaded("frmLogin"));
}

// A scenario text that is not well-formed UTF-8 or holds a NUL byte would be shown otherwise
// than stored and recorded so: the program stops before the login, naming table, row and column.
TEST(StartUp, AScenarioTextThatIsNotUtf8StopsTheProgramBeforeTheLogin) {
    // The casts keep the raw bytes and only change the type to text. The reported positions count
    // from 1: a zero as the third byte, a seventh byte that opens a two-byte character with
    // nothing after it, and FF as the tenth, a value that never occurs in UTF-8.
    const std::pair<const char*, const char*> cases[] = {
        {"UPDATE [tblVocabulary] SET [Term] = CAST(X'466C0075' AS TEXT) WHERE rowid = 2",
         "tblVocabulary, row 2, column Term holds a NUL byte at byte 3"},
        {"UPDATE [tblAppDefault] SET [Setting] = CAST(X'436C696E6963C3' AS TEXT) "
         "WHERE [Setting] = 'Clinic'",
         "tblAppDefault, row 1, column Setting is not valid UTF-8 (byte 7)"},
        {"UPDATE [tblPatients] SET [Intro] = CAST(X'656C6C69732E747874FF' AS TEXT) WHERE rowid = 1",
         "tblPatients, row 1, column Intro is not valid UTF-8 (byte 10)"},
    };
    for (const auto& [change, fault] : cases) {
        SCOPED_TRACE(change);
        TestApp t;
        t.execute(change);
        // The login is scripted although it must not be reached: if the fault went unnoticed,
        // start-up would go on and the empty list of modal screens below would fail the test.
        t.scriptLogin("jo", "Clinic");
        EXPECT_THROW(t.app->startup.load(), ui::ProgramEnded);
        ASSERT_EQ(t.host.shown.size(), 1u);
        EXPECT_EQ(t.host.shown[0].title, "Scenario data error");
        EXPECT_NE(t.host.shown[0].prompt.find(fault), std::string::npos) << t.host.shown[0].prompt;
        EXPECT_TRUE(t.host.modalShown.empty());
        EXPECT_EQ(experimentRows(t), 0u);
        EXPECT_FALSE(t.database->isOpen());
    }
}

TEST(StartUp, SplashThenLoginOverTheMainWindow) {
    TestApp t;
    std::vector<std::string> scenarios;
    t.host.onModal("frmLogin", [&](ui::Form&) {
        // The list is copied out for checking after load, when the login screen may no longer be
        // loaded.
        scenarios = t.app->login().cboType.items();
        EXPECT_FALSE(t.app->isLoaded("frmSplash"));
        EXPECT_TRUE(t.app->main().visible());
        EXPECT_EQ(t.app->main().lblHealthBorder.caption(), "");  // monitor covered during login
        t.app->login().cmdQuit.click();
    });
    EXPECT_THROW(t.app->startup.load(), ui::ProgramEnded);
    ASSERT_GE(t.host.modelessShown.size(), 2u);
    EXPECT_EQ(t.host.modelessShown[0], "frmSplash");
    EXPECT_EQ(t.host.modelessShown[1], "frmOrvex");
    ASSERT_EQ(t.host.waits.size(), 1u);  // a short pause with the screen responsive
    EXPECT_GT(t.host.waits[0], 0);
    EXPECT_EQ(scenarios, (std::vector<std::string>{"Clinic", "Emergency"}));
}

TEST(StartUp, WelcomesTheNameWithoutItsBlanksAndLoadsItsScenarioOptions) {
    TestApp t;
    // Blanks on both sides: the greeting, the current subject and the stored row must all hold the
    // bare name, or later lookups by name would miss the participant.
    t.scriptLogin("   jo  ", "Clinic");
    t.app->startup.load();
    frmOrvex& main = t.app->main();
    EXPECT_EQ(main.lblWelcome.caption(), "Hello Dr. jo");
    EXPECT_EQ(t.app->run.currentSubject, "jo");
    EXPECT_EQ(t.app->run.currentSetting, "Clinic");
    EXPECT_TRUE(main.fraStatus.visible());
    EXPECT_TRUE(main.tabOrvex.visible());
    EXPECT_TRUE(main.fraSymptoms.visible());
    EXPECT_EQ(main.lblHealthBorder.caption(), "Health Monitor");
    EXPECT_EQ(t.app->run.testLengthSetting, "Clinic");
    auto subjects = t.rows("SELECT [Subject] FROM [SubjectInfo]");
    ASSERT_EQ(subjects.size(), 1u);
    EXPECT_EQ(subjects[0]["Subject"].text(), "jo");
}

// The table is built from the chosen scenario's own base rates and every one of its symptom rows.
TEST(StartUp, BuildsThePosteriorTableOfTheChosenScenario) {
    TestApp t;
    t.scriptLogin("jo", "Emergency");
    // Answers the options screen with Start if this scenario brings it up, so that load can run to
    // its end.
    t.host.onModal("frmOptions", [&t](ui::Form&) { t.app->options().cmdStart.click(); });
    t.app->startup.load();
    const modDisease& disease = t.app->model.disease;
    const PosteriorTable& table = t.app->model.likely.posteriorTable;
    ASSERT_GT(disease.symptomRowCount, 0);
    // One entry for each combination of symptoms present or absent: three symptom rows would give
    // 2 x 2 x 2 = 8 entries.
    ASSERT_EQ(table.size(), std::size_t{1} << disease.symptomRowCount);
    auto rates = t.rows("SELECT * FROM [tblBaseRates] WHERE [Setting] = 'Emergency'");
    ASSERT_EQ(rates.size(), 1u);
    // The highest index has every bit set, which stands for all symptoms present; with 8 entries
    // that is 7, binary 111.
    const std::size_t allPresent = table.size() - 1;
    double total = 0;
    std::vector<double> joint;
    // Works the posterior out again by Bayes' rule. Two diseases with base rates of 40 and 20
    // percent and likelihoods of 0.5 and 0.25 have joint values of 0.2 and 0.05; divided by their
    // total of 0.25 they give 0.8 and 0.2.
    for (int d = 0; d < disease.diseaseCount; ++d) {
        double likelihood = 1;
        for (int s = 0; s < disease.symptomRowCount; ++s)
            likelihood *= disease.symptomRows[s].probabilities[d] / 100.0;
        // The columns are named from D1 while the diseases are indexed from 0.
        joint.push_back(rates[0]["D" + std::to_string(d + 1)].number() / 100.0 * likelihood);
        total += joint.back();
    }
    for (int d = 0; d < disease.diseaseCount; ++d)
        EXPECT_NEAR(table.posterior(allPresent, d), joint[d] / total, 1e-12) << d;
}

TEST(StartUp, AVeryLongNameIsStoredAndWelcomedWhole) {
    TestApp t;
    const std::string name(10000, 'W');
    t.scriptLogin(name, "Clinic");
    t.app->startup.load();
    EXPECT_EQ(t.app->main().lblWelcome.caption(), "Hello Dr. " + name);
    // Read back from each table separately, so a length limit on any one of these columns would
    // show.
    for (const char* table : {"SubjectInfo", "SubjectSettings", "dataTrial"}) {
        auto rows = t.rows(std::string("SELECT [Subject] FROM [") + table + "]");
        ASSERT_EQ(rows.size(), 1u) << table;
        EXPECT_EQ(rows[0]["Subject"].text(), name) << table;
    }
}

// A study whose events hold a damaged page that no use at the end of the table reads: only the
// file's check of itself finds it.
void damageTheEvents(TestApp& t) {
    // Taken before the rows are added, so that the pages they fill can be told from those the
    // scenario already used.
    const long long first = t.rows("PRAGMA page_count")[0]["page_count"].integer();
    t.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO [dataEvents] ([EventID], [Input]) "
        "SELECT 'old01_' || i, substr(hex(zeroblob(60)), 1, 100) FROM n");
    // Halfway between the old and the new end of the file, so among the pages the insert added.
    // With 40 pages before and 160 after, this is page 100.
    const long long page = (first + t.rows("PRAGMA page_count")[0]["page_count"].integer()) / 2;
    // Opened for reading as well as writing, because writing alone would empty the file first.
    std::fstream out(t.folder.databaseFile(), std::ios::in | std::ios::out | std::ios::binary);
    // Pages count from 1, so page 100 begins at 99 x 1024 = 101376. The 512 bytes written from
    // offset 300 end at 812 and stay within that one page.
    out.seekp(static_cast<std::streamoff>((page - 1) * 1024 + 300));
    out << std::string(512, '\x5a');
}

// The rows of the experiment but the thousand old events, read clear of the damaged page.
std::size_t rowsClearOfTheDamage(TestApp& t) {
    // The old events took rows 1 to 1000 of an empty table, so newer ones lie above. Searching by
    // rowid goes straight to the end of the table without reading through the damaged page.
    std::size_t count = t.rows("SELECT * FROM [dataEvents] WHERE rowid > 1000").size();
    for (const char* table : {"SubjectInfo", "SubjectSettings", "dataTrial", "dataGetTests",
                              "dataTreatments", "dataGetSymptoms", "dataHypotheses",
                              "dataHypothesisState", "dataConditions", "dataScenarioContent"})
        count += t.rows(std::string("SELECT * FROM [") + table + "]").size();
    return count;
}

// A damaged page, a file cut short and a password that does not open it: each found by the
// check before the splash has gone, reported there, and the program ends on No without a login
// or a row.
TEST(StartUp, AFaultFoundDuringTheSplashGoesToTheDialogBeforeTheLogin) {
    ORVEX_FILE_ONLY();
    struct Case {
        const char* name;
        std::function<void(TestApp&)> spoil;
        std::string password;
        const char* error;
    };
    // The numbers are SQLite's result codes: 11 for a malformed database image, 26 for a file that
    // is not a database. A wrong password gives 26 because the first page then decrypts to nothing
    // SQLite recognises.
    const std::vector<Case> cases = {
        {"damaged page", damageTheEvents, "Test-pass1", "Error 11: "},
        {"truncated",
         [](TestApp& t) {
             const auto file = t.folder.databaseFile();
             std::filesystem::resize_file(file, std::filesystem::file_size(file) * 2 / 3);
         },
         "Test-pass1", "Error 11: "},
        {"wrong password", [](TestApp&) {}, "Wrong-pass1", "Error 26: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp t;
        c.spoil(t);
        // The test builds its own backend and database here, as the password differs by case, and
        // then puts a new app on them in place of the one TestApp made.
        db::SqlCipherBackend backend(t.folder.databaseFile(), c.password);
        db::Database database(backend, t.host);
        t.app = std::make_unique<App>(t.host, database, t.random, t.folder);
        auto check = std::make_shared<db::IntegrityCheck>(backend);
        check->verdict();  // found before the splash has gone
        database.holdWritesFor(check);
        // One No is enough, since the fault is reported once; the count of messages below confirms
        // that.
        t.host.answers = {ui::Answer::No};
        EXPECT_THROW(t.app->startup.load(), ui::ProgramEnded);
        // From here on failures are noted without leaving the test, so that the reset at the end
        // is still reached. That is also why an empty list of messages is allowed for before its
        // first entry is read.
        EXPECT_EQ(t.host.shown.size(), 1u);
        const std::string prompt = t.host.shown.empty() ? "" : t.host.shown[0].prompt;
        EXPECT_EQ(prompt.rfind(c.error, 0), 0u) << prompt;
        EXPECT_NE(prompt.find(t.folder.databaseFile().string()), std::string::npos) << prompt;
        const std::string tail = "\nStatus was Checking the database file\nRetry?";
        // Taking the smaller length keeps the start position from wrapping below zero when the
        // prompt is shorter than the expected tail; substr would throw on that.
        EXPECT_EQ(prompt.substr(prompt.size() - std::min(prompt.size(), tail.size())), tail);
        EXPECT_TRUE(t.host.modalShown.empty());  // no login
        // The database and backend were declared after t and are destroyed before it, so the app
        // built on them has to go first.
        t.app.reset();
    }
}

// The file's check held back until the login screen shows, as on a large study's file.
class SlowCheckBackend : public db::Backend {
public:
    explicit SlowCheckBackend(db::Backend& file) : file_(file) {}
    std::unique_ptr<db::Connection> open(bool readOnly) override { return file_.open(readOnly); }
    // The returned job carries its own copies of the file's job and of the future, so it does not
    // refer back to this object. It waits until the check is released and then gives the real
    // verdict.
    std::function<std::optional<db::EngineError>()> integrityJob() const override {
        auto job = file_.integrityJob();
        auto go = go_;
        return [job, go] {
            go.wait();
            return job();
        };
    }
    // To be called exactly once: a promise throws when set a second time, and without the call the
    // job would wait for good.
    void letTheCheckFinish() { release_.set_value(); }

private:
    db::Backend& file_;
    // Must stay ahead of go_, which is initialised from it; members are built in the order they
    // are declared. The future is a shared one so that the job can be copied, as std::function
    // requires.
    std::promise<void> release_;
    std::shared_future<void> go_ = release_.get_future().share();
};

TEST(StartUp, ACheckStillRunningAfterTheSplashHoldsTheFirstWriteOfTheLogin) {
    ORVEX_FILE_ONLY();
    TestApp t;
    damageTheEvents(t);
    SlowCheckBackend slow(*t.backend);
    db::Database database(slow, t.host);
    t.app = std::make_unique<App>(t.host, database, t.random, t.folder);
    database.holdWritesFor(std::make_shared<db::IntegrityCheck>(slow));
    t.scriptLogin("jo", "Clinic");
    bool loginShown = false;
    // Wraps the login already scripted: the old action is copied into the new one before it is
    // replaced, and is run at its end.
    t.host.modalActions["frmLogin"].front() =
        [&, login = t.host.modalActions["frmLogin"].front()](ui::Form& form) {
            loginShown = true;
            // Has to come before the login goes on. The login's first write waits for the verdict,
            // so releasing the check after it would leave both waiting for each other.
            slow.letTheCheckFinish();  // the check ends while the moderator logs in
            login(form);
        };
    t.host.answers = {ui::Answer::No};
    EXPECT_THROW(t.app->startup.load(), ui::ProgramEnded);
    // Proves that the splash and the login came up with the check still open. In the test above
    // the fault was known earlier and no login appeared.
    EXPECT_TRUE(loginShown);
    EXPECT_EQ(t.host.shown.size(), 1u);
    const std::string prompt = t.host.shown.empty() ? "" : t.host.shown[0].prompt;
    EXPECT_EQ(prompt.rfind("Error 11: ", 0), 0u) << prompt;
    // The status names the write that was held back, not the check itself, as the fault came to
    // light while the participant was being stored.
    const std::string tail = "\nStatus was Recording subject\nRetry?";
    EXPECT_EQ(prompt.substr(prompt.size() - std::min(prompt.size(), tail.size())), tail);
    EXPECT_EQ(rowsClearOfTheDamage(t), 0u);  // the new participant was not stored
    // As above, the app must go before the local database and backend it was built on.
    t.app.reset();
}

}  // namespace
}  // namespace orvex
