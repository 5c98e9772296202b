// The upgrade from schema version 1 on either backend: a study recorded before Subject and
// Trial stood beside every key, with "P1" in trial 105 and "P11" in trial 5 sharing their keys,
// keeps every recorded value; the new columns are filled where a key names one episode and left
// empty where it names two; the tables and columns come out as a new database has them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "database/participants.h"
#include "database/postgres_backend.h"
#include "database/postgres_schema.h"
#include "database/schema_upgrade.h"
#include "database/table_description.h"
#include "support/test_database.h"

namespace orvex {
namespace {

using testing::Row;
using testing::TestDatabase;

constexpr const char* noContent = "SELECT 1;";

// The schema script a file of `version` was made with.
std::string schemaOfVersion(int version) {
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/tests/database/fixtures/schema_v" +
                     std::to_string(version) + ".sql");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The database of `t` replaced by one of `version` with the demo content.
void makeVersion(TestDatabase& t, int version) {
    if (t.server) {
        auto connection = t.connect(false);
        connection->execute("DROP SCHEMA public CASCADE");
        connection->execute("CREATE SCHEMA public");
        db::executeScript(*connection, db::postgresSchemaScript(schemaOfVersion(version), version));
        // The demo's scenario, whose tables the two versions share.
        TestDatabase content;
        auto from = content.connect(true);
        for (const auto& table : db::scenarioTables())
            db::copyRows(*from, *connection, std::string(table.table));
    } else {
        std::filesystem::remove(t.folder.databaseFile());
        db::SqlCipherBackend::create(t.folder.databaseFile(), t.password,
                                     schemaOfVersion(version) + "\n" + db::demoContentScript());
    }
}

void upgrade(TestDatabase& t) {
    if (t.server)
        db::upgradePostgresDatabase(dynamic_cast<db::PostgresBackend&>(*t.backend), noContent);
    else
        db::bringUpToDate(*t.backend, t.folder.databaseFile());
}

int version(TestDatabase& t) {
    return t.server
               ? static_cast<int>(
                     t.rows("SELECT [version] FROM [orvexSchema]")[0].at("version").integer())
               : static_cast<int>(t.rows("PRAGMA user_version")[0].at("user_version").integer());
}

// The columns of each table, in order.
std::map<std::string, std::vector<std::string>> columnsOf(TestDatabase& t,
                                                          const std::vector<std::string>& tables) {
    std::map<std::string, std::vector<std::string>> columns;
    auto connection = t.connect(true);
    for (const auto& table : tables)
        columns[table] =
            connection->query("SELECT * FROM [" + table + "] WHERE 1 = 0", {})->columns();
    return columns;
}

// Every row of the tables, of the given columns only, as text in stored order.
std::string dump(TestDatabase& t, const std::map<std::string, std::vector<std::string>>& columns) {
    std::ostringstream out;
    for (const auto& [table, names] : columns) {
        out << "== " << table << "\n";
        for (auto& row : t.rows("SELECT * FROM [" + table + "] ORDER BY rowid")) {
            for (const auto& name : names) {
                const db::Value& value = row.at(name);
                out << name << "=" << (value.isNull() ? "<null>" : value.text()) << ";";
            }
            out << "\n";
        }
    }
    return out.str();
}

std::vector<std::string> tableNames() {
    std::vector<std::string> names;
    for (const db::TableDescription* table : db::allTables()) names.emplace_back(table->table);
    return names;
}

// An upgrade writes every table: a damaged file of an older version is refused as it is.
TEST(SchemaUpgrade, ADamagedFileOfAnOlderVersionIsRefusedAndLeftAsItIs) {
    ORVEX_FILE_ONLY();
    TestDatabase t(noContent);
    makeVersion(t, 1);
    t.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO [dataEvents] ([EventID], [Input]) "
        "SELECT 'jo01_' || i, substr(hex(zeroblob(60)), 1, 100) FROM n");
    const auto size = std::filesystem::file_size(t.folder.databaseFile());
    {
        std::fstream out(t.folder.databaseFile(), std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(size * 3 / 4 / 1024 * 1024 + 300));
        out << std::string(512, '\x5a');
    }
    std::ifstream in(t.folder.databaseFile(), std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(in), {}};
    try {
        upgrade(t);
        ADD_FAILURE() << "a damaged file was upgraded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot bring " + t.folder.databaseFile().string() +
                                             " up to date: database disk image is malformed"),
                  std::string::npos)
            << e.what();
    }
    std::ifstream after(t.folder.databaseFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), before);
}

TEST(SchemaUpgrade, VersionOneGetsSubjectAndTrialWhereTheKeyNamesOneEpisodeAndNothingElseChanges) {
    TestDatabase t(noContent);
    makeVersion(t, 1);
    ASSERT_EQ(version(t), 1);
    // P1's trial 105 and P11's trial 5 both key their seventh event P1105_007 and their first
    // state P1105_01; jo's keys name one episode each. zz01_00 is a state no event names.
    t.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score]) VALUES "
        "('P1', 'Clinic', 105, 2000), ('P11', 'Clinic', 5, 1990), ('jo', 'Clinic', 1, 2000)");
    t.execute(
        "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [Action], [DiagnosisID]) VALUES "
        "('P1105_007', 'P1', 105, 'Testing', 'P1105_01'), "
        "('P1105_007', 'P11', 5, 'Testing', 'P1105_01'), "
        "('jo01_001', 'jo', 1, 'Testing', 'jo01_00'), "
        "('jo01_002', 'jo', 1, 'Diagnose', 'jo01_01'), "
        "('jo01_003', 'jo', 1, 'Prescribe', 'jo01_01'), "
        "('jo01_004', 'jo', 1, 'AddSymptom', 'jo01_01')");
    t.execute(
        "INSERT INTO [dataGetTests] ([EventID], [Number], [Position], [Test], [Result]) VALUES "
        "('P1105_007', 1, 2, 'Cough', 'Present'), ('P1105_007', 1, 3, 'Fever', 'Absent'), "
        "('jo01_001', 1, 1, 'Rash', 'Absent')");
    t.execute(
        "INSERT INTO [dataHypotheses] ([EventID], [Number], [Order], [Total], [Guess], [Belief]) "
        "VALUES ('jo01_002', 1, 1, 2, 'Flu', 70), ('jo01_002', 1, 2, 2, 'Cold', 30)");
    t.execute(
        "INSERT INTO [dataTreatments] ([EventID], [Number], [Treatment]) VALUES "
        "('jo01_003', 1, 'Rest')");
    t.execute("INSERT INTO [dataGetSymptoms] ([EventID], [ListItem]) VALUES ('jo01_004', 'Fever')");
    t.execute(
        "INSERT INTO [dataHypothesisState] ([StateID], [H1], [H2]) VALUES ('P1105_01', 60, 40), "
        "('P1105_01', 55, 45), ('jo01_00', 0, 0), ('jo01_01', 70, 30), ('zz01_00', 50, 50)");

    std::vector<std::string> before = tableNames();
    std::erase(before, "dataConditions");
    std::erase(before, "dataScenarioContent");
    std::erase(before, "SubjectPilots");
    std::erase(before, "dataTimeline");
    const auto columnsBefore = columnsOf(t, before);
    const std::string recorded = dump(t, columnsBefore);

    upgrade(t);

    EXPECT_EQ(version(t), db::currentSchemaVersion);
    EXPECT_EQ(dump(t, columnsBefore), recorded);  // not one recorded value changed
    TestDatabase fresh(noContent);
    EXPECT_EQ(columnsOf(t, tableNames()), columnsOf(fresh, tableNames()));

    auto episodes = [&](const std::string& table, const std::string& key) {
        std::string out;
        for (auto& row : t.rows("SELECT * FROM [" + table + "] ORDER BY rowid"))
            out += row.at(key).text() + ":" +
                   (row.at("Subject").isNull() ? std::string("-") : row.at("Subject").text()) +
                   "/" + (row.at("Trial").isNull() ? std::string("-") : row.at("Trial").text()) +
                   " ";
        return out;
    };
    EXPECT_EQ(episodes("dataGetTests", "EventID"), "P1105_007:-/- P1105_007:-/- jo01_001:jo/1 ");
    EXPECT_EQ(episodes("dataHypotheses", "EventID"), "jo01_002:jo/1 jo01_002:jo/1 ");
    EXPECT_EQ(episodes("dataTreatments", "EventID"), "jo01_003:jo/1 ");
    EXPECT_EQ(episodes("dataGetSymptoms", "EventID"), "jo01_004:jo/1 ");
    EXPECT_EQ(episodes("dataHypothesisState", "StateID"),
              "P1105_01:-/- P1105_01:-/- jo01_00:jo/1 jo01_01:jo/1 zz01_00:-/- ");
    EXPECT_TRUE(t.rows("SELECT * FROM [dataConditions]").empty());
    EXPECT_TRUE(t.rows("SELECT * FROM [dataScenarioContent]").empty());

    // A second start finds nothing to do.
    const std::string upgraded = dump(t, columnsOf(t, tableNames()));
    upgrade(t);
    EXPECT_EQ(dump(t, columnsOf(t, tableNames())), upgraded);
    EXPECT_EQ(version(t), db::currentSchemaVersion);
}

// Version 4 kept one participant's registration once only by the login's check, so two stations
// registering one name at once could store it twice. The upgrade lists every name stored twice
// and changes nothing until each is resolved; then one participant has one row.
TEST(SchemaUpgrade, VersionFourWithANameStoredTwiceIsRefusedUntilResolvedThenKeepsNamesUnique) {
    TestDatabase t(noContent);
    makeVersion(t, 4);
    t.execute(
        "INSERT INTO [SubjectInfo] ([Subject], [Major]) VALUES ('jo', 'Biology'), "
        "('Émile', 'Law'), ('JO', 'Physics'), ('ada', 'Art')");
    t.execute(
        "INSERT INTO [SubjectSettings] VALUES ('ada', 'Clinic', 'a', 'b'), "
        "('ada', 'Ward', 'a', 'b'), ('ADA', 'Clinic', 'c', 'd'), ('émile', 'Clinic', 'a', 'b')");
    const auto columns = columnsOf(t, {"SubjectInfo", "SubjectSettings"});
    const std::string stored = dump(t, columns);

    try {
        upgrade(t);
        ADD_FAILURE() << "the upgrade went on past names stored twice";
    } catch (const db::DuplicateNamesFound& e) {
        ASSERT_EQ(e.duplicates.size(), 2u);
        EXPECT_EQ(e.duplicates[0].table, "SubjectInfo");
        EXPECT_EQ(e.duplicates[0].names, (std::vector<std::string>{"jo", "JO"}));
        EXPECT_EQ(e.duplicates[0].rows, 2);
        EXPECT_EQ(e.duplicates[1].table, "SubjectSettings");
        EXPECT_EQ(e.duplicates[1].setting, "Clinic");
        EXPECT_EQ(e.duplicates[1].names, (std::vector<std::string>{"ada", "ADA"}));
        const std::string message = e.what();
        EXPECT_NE(message.find("\"jo\", \"JO\""), std::string::npos) << message;
        EXPECT_NE(message.find("orvex-lab delete --subject NAME"), std::string::npos) << message;
    }
    EXPECT_EQ(version(t), 4);
    EXPECT_EQ(dump(t, columns), stored);

    // Resolved as the message offers: jo keeps the first registration, ada goes altogether.
    EXPECT_EQ(db::laterRows(*t.connect(true), "jo").at(0).rows, 1);
    db::removeLaterRows(*t.connect(false), "jo");
    db::removeParticipant(*t.connect(false), "ada", "");
    EXPECT_EQ(t.rows("SELECT [Major] FROM [SubjectInfo] WHERE casefold([Subject]) = 'jo'")
                  .at(0)
                  .at("Major")
                  .text(),
              "Biology");
    EXPECT_EQ(t.rows("SELECT * FROM [SubjectSettings]").size(), 1u);  // émile's
    EXPECT_TRUE(db::duplicateNames(*t.connect(true)).empty());
    upgrade(t);
    EXPECT_EQ(version(t), db::currentSchemaVersion);
    TestDatabase fresh(noContent);
    EXPECT_EQ(columnsOf(t, tableNames()), columnsOf(fresh, tableNames()));
    struct Refused {
        const char* sql;
    } refused[] = {
        {"INSERT INTO [SubjectInfo] ([Subject]) VALUES ('Jo')"},
        {"INSERT INTO [SubjectInfo] ([Subject]) VALUES ('ÉMILE')"},
        {"INSERT INTO [SubjectSettings] ([Subject], [Setting]) VALUES ('ÉMILE', 'Clinic')"},
    };
    for (const auto& r : refused) EXPECT_THROW(t.execute(r.sql), db::EngineError) << r.sql;
    // Another scenario, or another name, is another row.
    t.execute("INSERT INTO [SubjectSettings] ([Subject], [Setting]) VALUES ('jo', 'Clinic')");
    t.execute("INSERT INTO [SubjectInfo] ([Subject]) VALUES ('Joe')");
}

// A study of version 2 keeps every value; events and ordered tests get the minutes and moments
// of the results shown, left empty on the rows recorded before, as no one knows them.
TEST(SchemaUpgrade, VersionTwoGetsTheMinutesOfEventsAndResultsEmptyAndNothingElseChanges) {
    TestDatabase t(noContent);
    makeVersion(t, 2);
    ASSERT_EQ(version(t), 2);
    t.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score], [TestResults]) VALUES "
        "('jo', 'Clinic', 1, 2000, '0000011010')");
    t.execute(
        "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [SimTime], [Health], [Action], "
        "[DiagnosisID], [TimeUtc]) VALUES "
        "('jo01_001', 'jo', 1, '09:05', '75.0 ', 'Testing', 'jo01_00', "
        "'2026-12-18T22:00:00.000Z'), "
        "('jo01_002', 'jo', 1, '09:40', '74.5 ', 'Diagnose', 'jo01_01', "
        "'2026-12-18T22:01:00.000Z')");
    t.execute(
        "INSERT INTO [dataGetTests] ([EventID], [Number], [Position], [Test], [Result], "
        "[Subject], [Trial]) VALUES ('jo01_001', 1, 3, 'Rash', 'Present', 'jo', 1)");

    std::vector<std::string> tables = tableNames();
    std::erase(tables, "dataTimeline");  // later versions'
    std::erase(tables, "SubjectPilots");
    const auto columnsBefore = columnsOf(t, tables);
    const std::string recorded = dump(t, columnsBefore);

    upgrade(t);

    EXPECT_EQ(version(t), db::currentSchemaVersion);
    EXPECT_EQ(dump(t, columnsBefore), recorded);
    TestDatabase fresh(noContent);
    EXPECT_EQ(columnsOf(t, tables), columnsOf(fresh, tables));
    for (auto& row : t.rows("SELECT * FROM [dataEvents]"))
        EXPECT_TRUE(row.at("SimMinutes").isNull()) << row.at("EventID").text();
    auto tests = t.rows("SELECT * FROM [dataGetTests]");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_TRUE(tests[0].at("ShownMinutes").isNull());
    EXPECT_TRUE(tests[0].at("ShownUtc").isNull());

    const std::string upgraded = dump(t, columnsOf(t, tables));
    upgrade(t);
    EXPECT_EQ(dump(t, columnsOf(t, tables)), upgraded);
}

// A study of version 3 gets the empty timeline and keeps every row it holds.
TEST(SchemaUpgrade, VersionThreeGetsTheTimelineAndKeepsEveryRecordedValue) {
    TestDatabase t(noContent);
    makeVersion(t, 3);
    ASSERT_EQ(version(t), 3);
    t.execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score], [Result]) VALUES "
        "('jo', 'Clinic', 1, 2000, 'Dead')");
    t.execute(
        "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [Action], [ActionNum], "
        "[SimMinutes]) VALUES ('jo01_001', 'jo', 1, 'Testing', 1, 5)");
    t.execute("INSERT INTO [dataConditions] ([Subject], [Trial], [Seed]) VALUES ('jo', 1, '7')");
    std::vector<std::string> before = tableNames();
    std::erase(before, "dataTimeline");
    std::erase(before, "SubjectPilots");
    const auto columnsBefore = columnsOf(t, before);
    const std::string recorded = dump(t, columnsBefore);

    upgrade(t);
    EXPECT_EQ(version(t), db::currentSchemaVersion);
    EXPECT_EQ(dump(t, columnsBefore), recorded);
    TestDatabase fresh(noContent);
    EXPECT_EQ(columnsOf(t, tableNames()), columnsOf(fresh, tableNames()));
    EXPECT_TRUE(t.rows("SELECT * FROM [dataTimeline]").empty());
}

// What a server's name indexes and folding function are, to compare with a fresh database's.
std::string serverFolding(TestDatabase& t) {
    std::string out;
    for (auto& row : t.rows("SELECT indexdef AS [d] FROM pg_indexes WHERE schemaname = 'public' "
                            "AND indexdef LIKE '%orvex_casefold%' ORDER BY indexname"))
        out += row.at("d").text() + "\n";
    return out + t.rows("SELECT pg_get_functiondef('orvex_casefold(text)'::regprocedure) AS [f]")
                     .at(0)
                     .at("f")
                     .text();
}

// Version 5 keeps every recorded value. A server's folding of names becomes the file's, its
// indexes built again over it, so that "Aylın" and "AYLIN" are two participants there as on the
// file; a station refuses the older server until it is upgraded. The file's rows and indexes
// need no change.
TEST(SchemaUpgrade, VersionFiveKeepsEveryValueAndFoldsNamesByTheFilesRuleAfterwards) {
    TestDatabase t(noContent);
    makeVersion(t, 5);
    t.execute(
        "INSERT INTO [SubjectInfo] ([Subject], [Major]) VALUES ('Aylın', 'Law'), "
        "('Émile', 'Art')");
    t.execute("INSERT INTO [SubjectSettings] VALUES ('Aylın', 'Clinic', 'a', 'b')");
    t.execute(
        "INSERT INTO [dataTrial] ([Subject], [Trial], [Setting]) VALUES ('Aylın', 1, 'Clinic'), "
        "('AYLIN', 2, 'Clinic'), ('e\u0301mile', 1, 'Clinic')");
    const auto columns = columnsOf(t, {"SubjectInfo", "SubjectSettings", "dataTrial"});
    const std::string stored = dump(t, columns);
    auto matches = [&](const std::string& name) {
        return t
            .rows("SELECT * FROM [SubjectInfo] WHERE casefold([Subject]) = casefold(?)",
                  {db::Value(name)})
            .size();
    };
    if (t.server) {
        // The earlier folding took "ı" for "i".
        EXPECT_EQ(matches("aylin"), 1u);
        auto& backend = dynamic_cast<db::PostgresBackend&>(*t.backend);
        try {
            db::preparePostgresDatabase(backend, noContent);
            ADD_FAILURE() << "a station took a server of version 5";
        } catch (const db::OlderServerSchema& e) {
            EXPECT_NE(std::string(e.what()).find("run orvex-lab server upgrade"), std::string::npos)
                << e.what();
        }
    }
    upgrade(t);
    EXPECT_EQ(version(t), db::currentSchemaVersion);
    EXPECT_EQ(dump(t, columns), stored);
    TestDatabase fresh(noContent);
    EXPECT_EQ(columnsOf(t, tableNames()), columnsOf(fresh, tableNames()));
    if (t.server) {
        EXPECT_EQ(serverFolding(t), serverFolding(fresh));
    }
    EXPECT_EQ(matches("aylin"), 0u);
    EXPECT_EQ(matches("AYLıN"), 1u);
    EXPECT_EQ(matches("ÉMILE"), 1u);
    EXPECT_EQ(t.rows("SELECT * FROM [dataTrial] WHERE casefold([Subject]) = casefold(?)",
                     {db::Value("aylin")})
                  .size(),
              1u);
    // After the upgrade "AYLIN" is a participant of their own; "ÉMILE" is the one registered.
    t.execute("INSERT INTO [SubjectInfo] ([Subject]) VALUES ('AYLIN')");
    EXPECT_THROW(t.execute("INSERT INTO [SubjectInfo] ([Subject]) VALUES ('E\u0301MILE')"),
                 db::EngineError);
    // The server's unique trial numbers go by the folded name, "AYLIN" holding trial 2.
    if (t.server) {
        EXPECT_THROW(t.execute("INSERT INTO [dataTrial] ([Subject], [Trial]) VALUES ('aylin', 2)"),
                     db::EngineError);
    }
}

// Names a server of version 5 holds as two participants that the file's rule folds alike
// ("Straße" and "STRAẞE": "ẞ" was lowered to "ß") stop the upgrade until they are resolved,
// the server left as it was, its folding too.
TEST(SchemaUpgrade, AServerOfVersionFiveWithNamesThatFoldAlikeIsRefusedUntilResolved) {
    if (!testing::onServer()) GTEST_SKIP() << "the file folds by the rule already";
    TestDatabase t(noContent);
    makeVersion(t, 5);
    t.execute(
        "INSERT INTO [SubjectInfo] ([Subject], [Major]) VALUES ('Straße', 'Law'), "
        "('Jo', 'Art'), ('STRAẞE', 'Music')");
    t.execute(
        "INSERT INTO [dataTrial] ([Subject], [Trial]) VALUES ('Straße', 1), ('STRAẞE', 1), "
        "('Jo', 1)");
    const auto columns = columnsOf(t, {"SubjectInfo", "dataTrial"});
    const std::string stored = dump(t, columns);
    const std::string folding = serverFolding(t);
    try {
        upgrade(t);
        ADD_FAILURE() << "the upgrade went on past names that fold alike";
    } catch (const db::DuplicateNamesFound& e) {
        // The registration, and the trial number the two spellings share.
        ASSERT_EQ(e.duplicates.size(), 2u);
        EXPECT_EQ(e.duplicates[0].table, "SubjectInfo");
        EXPECT_EQ(e.duplicates[0].names, (std::vector<std::string>{"Straße", "STRAẞE"}));
        EXPECT_EQ(e.duplicates[1].table, "dataTrial");
        EXPECT_EQ(e.duplicates[1].within, "trial 1");
        EXPECT_EQ(e.duplicates[1].names, (std::vector<std::string>{"Straße", "STRAẞE"}));
        // Each spelling is its own participant until then: keeping the first does not apply.
        const std::string message = e.what();
        EXPECT_NE(message.find("\"Straße\", \"STRAẞE\""), std::string::npos) << message;
        EXPECT_NE(message.find("orvex-lab delete --subject NAME --yes, NAME spelled as listed"),
                  std::string::npos)
            << message;
        EXPECT_EQ(message.find("--keep-first"), std::string::npos) << message;
    }
    EXPECT_EQ(version(t), 5);
    EXPECT_EQ(dump(t, columns), stored);
    EXPECT_EQ(serverFolding(t), folding);

    db::removeParticipant(*t.connect(false), "STRAẞE", "");
    upgrade(t);
    EXPECT_EQ(version(t), db::currentSchemaVersion);
    EXPECT_EQ(t.rows("SELECT [Major] FROM [SubjectInfo] WHERE casefold([Subject]) = casefold(?)",
                     {db::Value("STRASSE")})
                  .at(0)
                  .at("Major")
                  .text(),
              "Law");
    EXPECT_EQ(t.rows("SELECT * FROM [dataTrial]").size(), 2u);
}

}  // namespace
}  // namespace orvex
