// What the server adds to the database: the translation of the one form of query texts, field
// values and case-folded names that read back as on the file, a server that goes down in the
// middle of an episode, stations recording at once, and the same participant at two stations.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "database/postgres_backend.h"
#include "database/postgres_schema.h"
#include "database/schema_upgrade.h"
#include "support/pg_server.h"
#include "support/test_database.h"

namespace orvex {
namespace {

using testing::TestDatabase;
using ui::Answer;

constexpr const char* noContent = "SELECT 1;";

#define SERVER_ONLY() \
    if (!testing::onServer()) GTEST_SKIP() << "runs in the server pass"

TEST(QueryTranslation, NamesParametersAndLiteralsInTheServersDialect) {
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {
        {"SELECT * FROM [dataTrial] WHERE [Subject] = ? AND [Trial] = ?",
         "SELECT * FROM \"dataTrial\" WHERE \"Subject\" = $1 AND \"Trial\" = $2 ORDER BY rowid"},
        // A ? or a bracket inside a literal or a name is no parameter and no name.
        {"SELECT [Male?] FROM [tblPatients] WHERE [Name] = 'Who? [me]' OR [Name] = ?",
         "SELECT \"Male?\" FROM \"tblPatients\" WHERE \"Name\" = 'Who? [me]' OR \"Name\" = $1 "
         "ORDER BY rowid"},
        {"SELECT [Term] FROM [tblVocabulary] WHERE [Type] = 'it''s ?'",
         "SELECT \"Term\" FROM \"tblVocabulary\" WHERE \"Type\" = 'it''s ?' ORDER BY rowid"},
        // A name with a quote in it stays one name.
        {"SELECT [a\"b] FROM [t]", "SELECT \"a\"\"b\" FROM \"t\" ORDER BY rowid"},
        // Reads that say their own order, or that are no plain read of one table, keep it.
        {"SELECT * FROM [dataTrial] WHERE casefold([Subject]) = casefold(?) ORDER BY [Trial] DESC",
         "SELECT * FROM \"dataTrial\" WHERE orvex_casefold(\"Subject\") = orvex_casefold($1) "
         "ORDER BY \"Trial\" DESC"},
        {"SELECT count(*) FROM [dataEvents]", "SELECT count(*) FROM \"dataEvents\""},
        {"INSERT INTO [dataEvents] ([EventID]) VALUES (?)",
         "INSERT INTO \"dataEvents\" (\"EventID\") VALUES ($1)"},
        {"UPDATE [dataTrial] SET [Result] = ? WHERE rowid = ?",
         "UPDATE \"dataTrial\" SET \"Result\" = $1 WHERE rowid = $2"},
        {"BEGIN IMMEDIATE", "BEGIN"},
        {"INSERT OR IGNORE INTO [SubjectInfo] ([Subject]) VALUES (?)",
         "INSERT INTO \"SubjectInfo\" (\"Subject\") VALUES ($1) ON CONFLICT DO NOTHING"},
    };
    for (const auto& c : cases) EXPECT_EQ(db::translateQuery(c.from), c.to) << c.from;
}

// Both backends: what is stored reads back as the file gives it back.
TEST(FieldValues, EveryKindOfValueReadsBackAsTheFileGivesIt) {
    TestDatabase t(noContent);
    const std::string longText(100000, 'x');
    {
        auto rs = t.database->openTable("dataTrial", false, "Recording pre-trial information");
        rs.addNew();
        rs.setField("Subject", "Émile");
        rs.setField("Trial", 32767);            // 16-bit
        rs.setField("Score", -2147483647 - 1);  // 32-bit
        rs.setField("EndHealth", 87.30000000000001);
        rs.setField("Date", "2026-12-18");
        rs.setField("TestResults", longText);
        rs.setField("Disease", db::Value());
        rs.update();
        rs.close();
        t.database->closeDatabase();
    }
    {
        auto rs = t.database->openTable("dataEvents", false, "Recording event Testing");
        rs.addNew();
        rs.setField("EventID", "jo01_001");
        rs.setField("Output", true);
        rs.update();
        rs.addNew();
        rs.setField("EventID", "jo01_002");
        rs.setField("Output", false);
        rs.update();
        rs.close();
        t.database->closeDatabase();
    }
    // Bytes as they lie in a file: NUL, bytes that are no UTF-8, and none at all.
    const std::string picture("\x89PNG\r\n\x1a\n\0\0\xff\xc0", 12);
    {
        auto rs = t.database->openTable("dataScenarioContent", false, "Recording scenario content");
        for (const std::string& bytes : {picture, std::string()}) {
            rs.addNew();
            rs.setField("Name", bytes.empty() ? "empty" : "picture");
            rs.setField("Content", db::Bytes{bytes});
            rs.update();
        }
        rs.close();
        t.database->closeDatabase();
    }
    auto content = t.rows("SELECT [Name], [Content] FROM [dataScenarioContent] ORDER BY rowid");
    ASSERT_EQ(content.size(), 2u);
    EXPECT_EQ(content[0]["Content"], db::Value(db::Bytes{picture}));
    EXPECT_EQ(content[1]["Content"], db::Value(db::Bytes{}));
    EXPECT_EQ(t.rows("SELECT [Name] FROM [dataScenarioContent] WHERE [Content] = ?",
                     {db::Value(db::Bytes{picture})})
                  .at(0)
                  .at("Name")
                  .text(),
              "picture");

    auto trial = t.rows("SELECT * FROM [dataTrial]");
    ASSERT_EQ(trial.size(), 1u);
    EXPECT_EQ(trial[0]["Subject"], db::Value("Émile"));
    EXPECT_EQ(trial[0]["Trial"], db::Value(32767));
    EXPECT_EQ(trial[0]["Score"], db::Value(-2147483647 - 1));
    EXPECT_EQ(trial[0]["EndHealth"], db::Value(87.30000000000001));
    EXPECT_EQ(trial[0]["Date"], db::Value("2026-12-18"));
    EXPECT_EQ(trial[0]["TestResults"].text().size(), longText.size());
    EXPECT_TRUE(trial[0]["Disease"].isNull());
    EXPECT_TRUE(trial[0]["Result"].isNull());
    EXPECT_EQ(trial[0].count("rowid"), 0u);  // the row number is no field
    auto events = t.rows("SELECT [EventID], [Output] FROM [dataEvents] ORDER BY rowid");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["Output"], db::Value(1));  // Booleans read as the file's 1 and 0
    EXPECT_EQ(events[1]["Output"], db::Value(0));
    EXPECT_TRUE(events[0]["Output"].boolean());
}

// Both backends: names that are one name in every script match, and others do not.
TEST(CaseFold, NamesMatchIgnoringCaseInEveryScript) {
    TestDatabase t(noContent);
    auto folded = [&](const std::string& name) {
        return t.rows("SELECT casefold(?) AS [f]", {db::Value(name)})[0]["f"].text();
    };
    struct Pair {
        const char* a;
        const char* b;
        bool same;
    } pairs[] = {
        {"Émile", "émile", true},         {"ÄDA", "äda", true},      {"ΣΟΦΙΑ", "σοφια", true},
        {"E\xCC\x81mile", "émile", true},  // "E" and a combining accent
        {"STRASSE", "straße", true},      {"emile", "émile", false}, {"Ada", "Adam", false},
    };
    for (const auto& p : pairs)
        EXPECT_EQ(folded(p.a) == folded(p.b), p.same) << p.a << " / " << p.b;
}

TEST(ServerSchema, NameLookUpsAndUniqueNumbersHaveTheirIndexes) {
    SERVER_ONLY();
    TestDatabase t(noContent);
    std::set<std::string> indexes;
    for (auto& row :
         t.rows("SELECT indexname AS [name] FROM pg_indexes WHERE schemaname = 'public'"))
        indexes.insert(row["name"].text());
    for (const char* name :
         {"SubjectInfoByFoldedName", "SubjectSettingsByFoldedSubject", "dataTrialByFoldedSubject",
          "dataTrialBySubject", "tblVocabularyByType", "dataTrialUniqueTrial",
          "dataEventsUniqueEvent"})
        EXPECT_TRUE(indexes.count(name)) << name;
    // The look-ups as the program writes them can use those indexes (the function is the one
    // indexed, and immutable). Tiny tables are read whole unless sequential reads are barred.
    auto connection = t.connect(true);
    connection->execute("SET enable_seqscan = off");
    // (dataTrial's look-up may take its unique index, over the same folded name.)
    const char* lookUps[] = {
        "SELECT * FROM [SubjectInfo] WHERE casefold([Subject]) = casefold(?)",
        "SELECT [DiseaseOrder], [TestOrder] FROM [SubjectSettings] "
        "WHERE casefold([Subject]) = casefold(?) AND [Setting] = ?",
        "SELECT [Subject], [Trial], [Score] FROM [dataTrial] "
        "WHERE casefold([Subject]) = casefold(?) ORDER BY [Trial] DESC",
    };
    for (const char* query : lookUps) {
        std::vector<db::Value> params{db::Value("Émile")};
        if (std::string(query).find("Setting") != std::string::npos)
            params.push_back(db::Value("Clinic"));
        auto plan = connection->query(std::string("EXPLAIN ") + query, params);
        std::string text;
        std::vector<db::Value> row;
        while (plan->step(row)) text += row[0].text() + "\n";
        EXPECT_NE(text.find("Index"), std::string::npos) << query << "\n" << text;
    }
}

TEST(ServerSchema, ADatabaseOfANewerProgramIsRefusedAndLeftAsItIs) {
    SERVER_ONLY();
    TestDatabase t(noContent);
    t.execute("UPDATE [orvexSchema] SET [version] = ?", {db::currentSchemaVersion + 1});
    auto& backend = dynamic_cast<db::PostgresBackend&>(*t.backend);
    EXPECT_THROW(db::preparePostgresDatabase(backend, noContent), db::NewerDatabaseFile);
    EXPECT_EQ(t.rows("SELECT [version] FROM [orvexSchema]")[0]["version"].integer(),
              db::currentSchemaVersion + 1);
}

// The server's notices and warnings (a DROP ... IF EXISTS finding nothing, an ANALYZE skipping a
// table its role may not analyze) never reach the terminal amid the program's own messages;
// analyzeTables asks before it analyzes, so what it lists is what was analyzed.
TEST(ServerSchema, TheServersNoticesNeverReachTheTerminalAndAnalyzeTakesOnlyItsOwnTables) {
    SERVER_ONLY();
    TestDatabase t(noContent);
    t.execute("INSERT INTO [dataTrial] ([Subject], [Trial]) VALUES ('jo', 1), ('jo', 2)");
    auto connection = t.connect(false);
    const std::string role = "orvex_notices_" + std::to_string(::getpid());
    connection->execute("CREATE ROLE \"" + role + "\"");
    ::testing::internal::CaptureStderr();
    connection->execute("DROP INDEX IF EXISTS [noSuchIndex]");
    connection->execute("SET ROLE \"" + role + "\"");
    connection->execute("ANALYZE [dataTrial]");
    const auto refused = db::analyzeTables(*connection, {"dataTrial", "dataEvents"});
    connection->execute("RESET ROLE");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    connection->execute("DROP ROLE \"" + role + "\"");
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(refused.empty());
    auto reltuples = [&](const std::string& table) {
        return t
            .rows("SELECT reltuples AS [n] FROM pg_class WHERE oid = to_regclass(?)",
                  {db::Value("\"" + table + "\"")})
            .at(0)
            .at("n")
            .number();
    };
    EXPECT_LT(reltuples("dataTrial"), 0);  // never analyzed
    EXPECT_EQ(db::analyzeTables(*connection, {"dataTrial", "dataEvents"}),
              (std::vector<std::string>{"dataTrial", "dataEvents"}));
    EXPECT_EQ(reltuples("dataTrial"), 2);
    EXPECT_EQ(reltuples("dataEvents"), 0);
}

TEST(ServerSchema, AReadOnlyUseCannotChangeARow) {
    SERVER_ONLY();
    TestDatabase t(noContent);
    try {
        t.connect(true)->execute("INSERT INTO [dataEvents] ([EventID]) VALUES ('x')");
        ADD_FAILURE() << "a read-only connection stored a row";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.code, "25006");  // read_only_sql_transaction
        EXPECT_EQ(e.errorClass, db::ErrorClass::Other);
    }
}

// A read inside a transaction (a store opening its table, an export) fetches its rows as they
// are stepped through, so what a store costs does not grow with the rows its table already
// holds: here the rows past the first few cannot even be computed, and the first still arrive.
TEST(ServerReads, AReadInsideATransactionFetchesRowsOnlyAsTheyAreStepped) {
    SERVER_ONLY();
    TestDatabase t(noContent);
    auto connection = t.connect(false);
    const std::string sql =
        "SELECT CASE WHEN i <= 2 THEN i ELSE 1 / (i - i) END AS [v] "
        "FROM generate_series(1, 1000000) AS i";
    // Read whole outside a transaction: the failing rows are met at once.
    EXPECT_THROW(connection->query(sql, {}), db::EngineError);
    connection->execute("BEGIN");
    auto statement = connection->query(sql, {});
    ASSERT_EQ(statement->columns(), std::vector<std::string>{"v"});
    std::vector<db::Value> row;
    ASSERT_TRUE(statement->step(row));
    EXPECT_EQ(row.at(0), db::Value(1));
    try {
        while (statement->step(row)) EXPECT_LE(row.at(0).integer(), 2);
        ADD_FAILURE() << "the rows past the second were read";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.code, "22012");  // division_by_zero, met only when the third row is fetched
    }
    connection->execute("ROLLBACK");

    // Every batch of a long read arrives, with parameters bound, in order, without "rowid".
    connection->execute("BEGIN");
    connection->execute(
        "INSERT INTO [dataEvents] ([EventID], [Trial]) SELECT 'e' || i, i FROM "
        "generate_series(1, 5000) AS i");
    auto all = connection->query("SELECT * FROM [dataEvents] WHERE [Trial] > ?", {db::Value(10)});
    EXPECT_EQ(std::count(all->columns().begin(), all->columns().end(), "rowid"), 0);
    std::int64_t expected = 11;
    const auto trial = static_cast<std::size_t>(
        std::find(all->columns().begin(), all->columns().end(), "Trial") - all->columns().begin());
    while (all->step(row)) EXPECT_EQ(row.at(trial).integer(), expected++);
    EXPECT_EQ(expected, 5001);
    connection->execute("COMMIT");
}

void addEvent(db::Database& database, const std::string& subject, int trial,
              const std::string& id) {
    auto rs = database.openTable("dataEvents", false, "Recording event Testing");
    rs.addNew();
    rs.setField("EventID", id);
    rs.setField("Subject", subject);
    rs.setField("Trial", trial);
    rs.update();
    rs.close();
    database.closeDatabase();
}

void addTrial(db::Database& database, const std::string& subject, int trial) {
    auto rs = database.openTable("dataTrial", false, "Recording pre-trial information");
    rs.addNew();
    rs.setField("Subject", subject);
    rs.setField("Trial", trial);
    rs.update();
    rs.close();
    database.closeDatabase();
}

// A server of its own, so that stopping it leaves the other tests' server alone.
TEST(ServerDown, StoppedServerGivesTheGeneralDialogAndRetryStoresTheRowOnceItIsBack) {
    SERVER_ONLY();
    char name[] = "/tmp/orvex-pg-down-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    testing::PgServer server(name);
    db::PostgresBackend admin(testing::serverSettings(name, "postgres"));
    admin.open(false)->execute("CREATE DATABASE orvex");
    db::PostgresBackend backend(testing::serverSettings(name, "orvex"));
    db::preparePostgresDatabase(backend, noContent);
    ui::ScriptedHost host;
    Random random(7);
    db::Database database(backend, host);
    addEvent(database, "jo", 1, "jo01_001");

    // Down before a use opens the database, and down between the open and the store.
    server.stop();
    host.answers = {Answer::Yes};
    host.duringMessage = [&](const auto&) { server.start(); };
    addEvent(database, "jo", 1, "jo01_002");
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Problems opening table");
    EXPECT_EQ(host.shown[0].prompt.rfind("Error 08006: ", 0), 0u) << host.shown[0].prompt;
    EXPECT_NE(host.shown[0].prompt.find("\nStatus was Recording event Testing\nRetry?"),
              std::string::npos);

    {
        auto rs = database.openTable("dataEvents", false, "Recording event Testing");
        rs.addNew();
        rs.setField("EventID", "jo01_003");
        server.stop();
        host.answers = {Answer::Yes};
        host.duringMessage = [&](const auto&) { server.start(); };
        rs.update();
        rs.close();
        database.closeDatabase();
    }
    EXPECT_EQ(host.shown.size(), 2u);

    std::vector<std::string> ids;
    auto statement =
        backend.open(true)->query("SELECT [EventID] FROM [dataEvents] ORDER BY rowid", {});
    std::vector<db::Value> row;
    while (statement->step(row)) ids.push_back(row[0].text());
    EXPECT_EQ(ids, (std::vector<std::string>{"jo01_001", "jo01_002", "jo01_003"}));
}

// The same participant logged in at two stations at once: both take the next trial number.
// The first to store it keeps it; the second station's row is refused with the general dialog,
// which says so in the moderator's words (the name as logged in there), so neither a trial nor
// an event number is ever held twice. Yes tries again, No ends that station. Any other refused
// row keeps the engine's own text.
TEST(TwoStations, SameParticipantCannotHoldOneTrialOrEventNumberTwice) {
    SERVER_ONLY();
    TestDatabase t(noContent);
    ui::ScriptedHost otherHost;
    Random otherRandom(3);
    db::Database other(*t.backend, otherHost);
    addTrial(*t.database, "Jo", 1);
    addEvent(*t.database, "Jo", 1, "Jo01_001");

    {
        auto rs = t.database->openTable("SubjectInfo", false, "Recording subject");
        rs.addNew();
        rs.setField("Subject", "Jo");
        rs.update();
        rs.close();
        t.database->closeDatabase();
    }

    struct Case {
        const char* what;
        std::function<void()> store;
        std::string prompt;  // empty: the engine's own text
    } cases[] = {
        // the same participant, as typed there
        {"trial", [&] { addTrial(other, "jo", 1); },
         "jo is working at another station\nStatus was Recording pre-trial information\nRetry?"},
        {"event", [&] { addEvent(other, "jO", 1, "Jo01_001"); },
         "jO is working at another station\nStatus was Recording event Testing\nRetry?"},
        {"registration",
         [&] {
             auto rs = other.openTable("SubjectInfo", false, "Recording subject");
             rs.addNew();
             rs.setField("Subject", "jo");
             rs.update();
         },
         ""},
    };
    for (const auto& c : cases) {
        otherHost.shown.clear();
        otherHost.answers = {Answer::Yes, Answer::No};
        EXPECT_THROW(c.store(), ui::ProgramEnded) << c.what;
        ASSERT_EQ(otherHost.shown.size(), 2u) << c.what;
        for (const auto& shown : otherHost.shown) {
            EXPECT_EQ(shown.title, "Problems opening table");
            EXPECT_EQ(shown.buttons, ui::Buttons::YesNo);
            EXPECT_EQ(shown.icon, ui::Icon::None);
            if (c.prompt.empty())
                EXPECT_EQ(shown.prompt.rfind("Error 23505: duplicate key value", 0), 0u)
                    << shown.prompt;
            else
                EXPECT_EQ(shown.prompt, c.prompt);
        }
    }
    EXPECT_EQ(t.rows("SELECT * FROM [dataTrial]").size(), 1u);
    EXPECT_EQ(t.rows("SELECT * FROM [dataEvents]").size(), 1u);
    // Other participants and the next numbers go on as ever.
    addTrial(other, "jo", 2);
    addTrial(other, "ada", 1);
    EXPECT_EQ(t.rows("SELECT * FROM [dataTrial]").size(), 3u);
}

// Stations of different participants: one station in the middle of a store (its row added and
// another row being edited, not yet committed) keeps no other station waiting, not even for a
// pause of the lock retry. On the file the same would wait for the file's write lock.
TEST(TwoStations, AStoreInProgressAtOneStationKeepsNoOtherStationWaiting) {
    SERVER_ONLY();
    TestDatabase t(noContent);
    addTrial(*t.database, "jo", 1);
    addTrial(*t.database, "ada", 1);
    ui::ScriptedHost otherHost;
    Random otherRandom(5);
    db::Database other(*t.backend, otherHost);
    auto held = other.openTable("dataEvents", false, "Recording event Testing");
    held.addNew();
    held.setField("EventID", "jo01_001");
    held.setField("Subject", "jo");
    held.setField("Trial", 1);
    held.update();
    auto edited = t.connect();
    edited->execute("BEGIN");
    edited->execute("UPDATE [dataTrial] SET [Result] = 'Saved' WHERE [Subject] = 'jo'");

    addEvent(*t.database, "ada", 1, "ada01_001");
    {
        auto rs =
            t.database->openTable("SELECT * FROM [dataTrial] WHERE [Subject] = ? AND [Trial] = ?",
                                  false, "Recording end of trial information", {"ada", 1});
        ASSERT_FALSE(rs.eof());
        rs.edit();
        rs.setField("Result", "Dead");
        rs.update();
        rs.close();
        t.database->closeDatabase();
    }
    EXPECT_TRUE(t.host.sleeps.empty());
    EXPECT_TRUE(t.host.shown.empty());
    edited->execute("COMMIT");
    held.close();
    other.closeDatabase();
    EXPECT_EQ(t.rows("SELECT * FROM [dataEvents]").size(), 2u);
    auto trials = t.rows("SELECT [Subject], [Result] FROM [dataTrial] ORDER BY [Subject]");
    ASSERT_EQ(trials.size(), 2u);
    EXPECT_EQ(trials[0]["Result"].text(), "Dead");
    EXPECT_EQ(trials[1]["Result"].text(), "Saved");
}

// Eight stations, each a process of its own recording trials and events of its own participant
// for a few seconds: every row a station was told was stored is there, no number twice, no
// dialog. (The minute-long run is `make bench`'s pg-stations.)
TEST(Stations, EightStationsRecordingAtOnceLoseNothingAndNumberUniquely) {
    SERVER_ONLY();
    TestDatabase t(noContent);
    constexpr int stations = 8;
    const auto length = std::chrono::seconds(4);
    std::vector<pid_t> children;
    std::vector<int> reports;
    for (int s = 0; s < stations; ++s) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            FILE* out = ::fdopen(fds[1], "w");
            int code = 0;
            try {
                ui::ScriptedHost host;
                Random random(static_cast<std::uint64_t>(s) + 100);
                db::Database database(*t.backend, host);
                std::string subject = "station" + std::to_string(s);
                auto end = std::chrono::steady_clock::now() + length;
                for (int trial = 1; std::chrono::steady_clock::now() < end; ++trial) {
                    addTrial(database, subject, trial);
                    std::fprintf(out, "T %s %d\n", subject.c_str(), trial);
                    for (int e = 1; e <= 5; ++e) {
                        char id[64];
                        std::snprintf(id, sizeof id, "%s%02d_%03d", subject.c_str(), trial, e);
                        addEvent(database, subject, trial, id);
                        std::fprintf(out, "E %s\n", id);
                    }
                }
                if (!host.shown.empty()) code = 3;
            } catch (...) {
                code = 4;  // an unanswered dialog or an error
            }
            std::fflush(out);
            ::_exit(code);
        }
        ::close(fds[1]);
        children.push_back(child);
        reports.push_back(fds[0]);
    }
    std::size_t trials = 0;
    std::set<std::string> events;
    for (int s = 0; s < stations; ++s) {
        FILE* in = ::fdopen(reports[s], "r");
        char line[128];
        while (std::fgets(line, sizeof line, in)) {
            std::string text(line);
            text.pop_back();
            if (text[0] == 'T')
                ++trials;
            else
                events.insert(text.substr(2));
        }
        std::fclose(in);
        int status = 0;
        ::waitpid(children[s], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "station " << s << " ended with " << status;
    }
    EXPECT_GT(trials, static_cast<std::size_t>(stations));
    EXPECT_EQ(t.rows("SELECT * FROM [dataTrial]").size(), trials);
    std::set<std::string> stored;
    for (auto& row : t.rows("SELECT [EventID] FROM [dataEvents]"))
        stored.insert(row["EventID"].text());
    EXPECT_EQ(stored, events);
    EXPECT_EQ(t.rows("SELECT [EventID] FROM [dataEvents]").size(), events.size());
    EXPECT_TRUE(t.rows("SELECT [Subject], [Trial] FROM [dataTrial] GROUP BY [Subject], [Trial] "
                       "HAVING count(*) > 1")
                    .empty());
}

}  // namespace
}  // namespace orvex
