// A lab's server from the administrator's side: the roles and database `server init` makes,
// the least privileges `server upgrade` grants, with which a station records whole episodes
// and cannot change a table; a database of the earlier schema refused by a station until the
// owner's upgrade has run, which keeps every recorded value.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "database/case_fold.h"
#include "database/database_config.h"
#include "database/postgres_backend.h"
#include "database/postgres_schema.h"
#include "database/schema_upgrade.h"
#include "database/table_description.h"
#include "lab/server.h"
#include "lab_study.h"
#include "support/pg_server.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LabRun;

// Runs the tool inside the test process with this folder as its application folder and collects
// what it prints. Which server role a command acts as depends only on the orvex.conf in the
// folder.
struct Folder {
    fs::path root;
    LabRun lab(const std::vector<std::string>& args) const {
        std::ostringstream out, err;
        LabRun run;
        run.exit = lab::runLab(args, db::AppFolder{root}, {out, err, false});
        run.out = out.str();
        run.err = err.str();
        return run;
    }
};

// An application folder whose orvex.conf names `dbname` on the test server as `user`.
Folder serverFolder(const fs::path& dir, const std::string& dbname, const std::string& user) {
    // The directories must exist before the copy and before the configuration is written.
    // Overwriting is allowed, so a folder can be set up a second time.
    fs::create_directories(dir / "Patients");
    fs::copy(fs::path(ORVEX_SOURCE_DIR) / "content" / "Patients", dir / "Patients",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    testing::writePrivateFile(
        dir / "orvex.conf",
        "[database]\nbackend = postgresql\nhost = " + testing::sharedServerSocket().string() +
            "\ndbname = " + dbname + "\nuser = " + user + "\npassword = Files-pass1\n");
    return {dir};
}

// Databases and roles outlive a test on the shared server, and roles are common to all its
// databases. The process id keeps parallel runs apart and the counter keeps calls within one run
// apart, as in lab_4711_0 and owner_4711_1.
std::string unique(const char* what) {
    static int counter = 0;
    return std::string(what) + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / unique("orvex-server-test");
        fs::create_directories(path);
    }
    // The error code overload is used because a destructor must not throw: a folder that cannot be
    // removed is left behind and does not end the test run.
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Three folders point to the same server under three roles, and the steps build on each other: the
// superuser creates roles and database, the owner creates the tables and grants rights, and only
// then can the station check and record.
TEST(LabServer, InitAndUpgradeGiveAStationWhatItNeedsToRecordAndNothingMore) {
    TempDir dir;
    const std::string dbname = unique("lab"), owner = unique("owner"), station = unique("station");
    // The superuser's part, run by the tool as the test server's superuser.
    Folder admin = serverFolder(dir.path / "admin", "postgres", "orvex");
    auto init = admin.lab({"server", "init", "--run", "--admin", "orvex", "--dbname", dbname,
                           "--owner", owner, "--station", station});
    ASSERT_EQ(init.exit, 0) << init.err;

    Folder owning = serverFolder(dir.path / "owner", dbname, owner);
    auto upgrade = owning.lab({"server", "upgrade", "--station", station});
    ASSERT_EQ(upgrade.exit, 0) << upgrade.err;
    EXPECT_NE(upgrade.out.find("was empty"), std::string::npos) << upgrade.out;

    Folder stationFolder = serverFolder(dir.path / "station", dbname, station);
    auto check = stationFolder.lab({"check"});
    EXPECT_EQ(check.exit, 0) << check.err;
    EXPECT_EQ(check.err.find("warning: The role"), std::string::npos) << check.err;
    EXPECT_NE(check.out.find("schema version"), std::string::npos) << check.out;
    // Scripted participants at the station: registration, term orders, every kind of record.
    auto played = stationFolder.lab(
        {"simulate", "--setting", "Clinic", "--participants", "2", "--episodes", "2", "--server"});
    ASSERT_EQ(played.exit, 0) << played.err;
    // Connects with the station's own configuration, so the statements below meet the rights of
    // that role and not those of the superuser.
    db::PostgresBackend asStation(db::readDatabaseConfig(stationFolder.root / "orvex.conf").server);
    std::vector<db::Value> row;
    ASSERT_TRUE(asStation.open(true)->query("SELECT count(*) FROM [dataTrial]", {})->step(row));
    // Two participants with two episodes each give 4 trials.
    EXPECT_EQ(row[0].integer(), 4);
    // What a station may not do: remove rows, change the scenario or the tables.
    for (const char* statement :
         {"DELETE FROM [dataTrial]", "UPDATE [tblAppDefault] SET [Time] = 3",
          "ALTER TABLE [dataTrial] ADD COLUMN [x] TEXT", "CREATE TABLE [mine] ([a] TEXT)"}) {
        try {
            // The line after this one is reached only if the server accepted the statement. Each
            // statement gets its own connection, so a refusal cannot affect the next.
            asStation.open(false)->execute(statement);
            ADD_FAILURE() << "a station could run " << statement;
        } catch (const db::EngineError& e) {
            // 42501 is PostgreSQL's code for insufficient privilege. Checking it rules out a
            // refusal for another reason, such as a misspelt table.
            EXPECT_EQ(e.code, "42501") << statement << ": " << e.what();
        }
    }
    // A role without the grants is told so by check, naming the command that mends it.
    const std::string bare = unique("bare");
    db::PostgresBackend(testing::serverSettings(testing::sharedServerSocket(), dbname))
        .open(false)
        ->execute("CREATE ROLE \"" + bare + "\" LOGIN");
    // Just enough to connect and to read the schema version. The check then gets past those steps
    // and fails where it should, at the first right missing on a data table.
    for (const std::string& grant :
         {"GRANT CONNECT ON DATABASE \"" + dbname + "\" TO \"" + bare + "\"",
          "GRANT USAGE ON SCHEMA public TO \"" + bare + "\"",
          "GRANT SELECT ON \"orvexSchema\" TO \"" + bare + "\""})
        db::PostgresBackend(testing::serverSettings(testing::sharedServerSocket(), dbname))
            .open(false)
            ->execute(grant);
    Folder bareFolder = serverFolder(dir.path / "bare", dbname, bare);
    auto refused = bareFolder.lab({"check"});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_NE(refused.err.find("lacks SELECT on dataTrial"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("orvex-lab server upgrade --station " + bare), std::string::npos)
        << refused.err;
}

TEST(LabServer, InitRefusesNamesThatAreNotPlainAndPrintsTheSqlByDefault) {
    TempDir dir;
    Folder admin = serverFolder(dir.path / "admin", "postgres", "orvex");
    // Without --run the command only prints its SQL, so the fixed name "study" cannot clash with a
    // database on the shared server.
    auto printed = admin.lab({"server", "init", "--dbname", "study"});
    ASSERT_EQ(printed.exit, 0) << printed.err;
    EXPECT_NE(printed.out.find("CREATE DATABASE \"study\" OWNER \"orvex_owner\""),
              std::string::npos)
        << printed.out;
    EXPECT_EQ(printed.out.find("PASSWORD"), std::string::npos) << printed.out;
    // A name that would end the quoting, one with a capital, one that starts with a digit and an
    // empty one. Exit code 2 sets them apart from the refusals with 1 elsewhere, and the empty
    // output shows that no part of the script was printed first.
    for (const char* name : {"x\"; DROP DATABASE postgres; --", "Upper", "1st", ""}) {
        auto run = admin.lab({"server", "init", "--station", name});
        EXPECT_EQ(run.exit, 2) << name;
        EXPECT_TRUE(run.out.empty()) << name;
    }
}

std::string fixtureSchema(int version) {
    std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/tests/database/fixtures/schema_v" +
                     std::to_string(version) + ".sql");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A server's database made by an earlier version of the schema, with the demo scenario.
db::PostgresBackend earlierServer(const std::string& dbname, int version) {
    db::PostgresBackend owner(testing::serverSettings(testing::sharedServerSocket(), dbname));
    db::PostgresBackend(testing::serverSettings(testing::sharedServerSocket(), "postgres"))
        .open(false)
        ->execute("CREATE DATABASE \"" + dbname + "\"");
    auto connection = owner.open(false);
    db::executeScript(*connection, db::postgresSchemaScript(fixtureSchema(version), version));
    testing::TestDatabase content;
    auto from = content.connect(true);
    for (const auto& table : db::scenarioTables())
        db::copyRows(*from, *connection, std::string(table.table));
    return owner;
}

TEST(LabServer, AStationRefusesAnEarlierSchemaUntilTheOwnersUpgradeHasRun) {
    TempDir dir;
    const std::string dbname = unique("old");
    // A server set up by the earlier version, with the demo scenario and a recorded trial.
    db::PostgresBackend owner = earlierServer(dbname, 1);
    {
        auto connection = owner.open(false);
        connection->execute(
            "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score]) VALUES ('jo', "
            "'Clinic', 1, 1010)");
    }
    Folder station = serverFolder(dir.path / "station", dbname, "orvex");
    try {
        db::openConfiguredDatabase(db::AppFolder{station.root});
        ADD_FAILURE() << "a station started on an earlier schema";
    } catch (const db::OlderServerSchema& e) {
        EXPECT_NE(std::string(e.what()).find("schema version 1"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("orvex-lab server upgrade"), std::string::npos)
            << e.what();
    }
    auto refused = station.lab({"export", "--out", (dir.path / "x").string()});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_NE(refused.err.find("orvex-lab server upgrade"), std::string::npos) << refused.err;
    {
        std::vector<db::Value> row;
        ASSERT_TRUE(owner.open(true)->query("SELECT [version] FROM [orvexSchema]", {})->step(row));
        EXPECT_EQ(row[0].integer(), 1);  // the station changed nothing
    }

    auto upgrade = station.lab({"server", "upgrade", "--station", "orvex"});
    ASSERT_EQ(upgrade.exit, 0) << upgrade.err;
    EXPECT_NE(
        upgrade.out.find("from schema version 1 to " + std::to_string(db::currentSchemaVersion)),
        std::string::npos)
        << upgrade.out;
    auto backend = db::openConfiguredDatabase(db::AppFolder{station.root});
    std::vector<db::Value> row;
    ASSERT_TRUE(
        backend->open(true)
            ->query("SELECT [Score], [StartUtc] FROM [dataTrial] WHERE [Subject] = 'jo'", {})
            ->step(row));
    EXPECT_EQ(row[0].integer(), 1010);
    EXPECT_TRUE(row[1].isNull());
    auto again = station.lab({"server", "upgrade", "--station", "orvex"});
    EXPECT_NE(again.out.find("already"), std::string::npos) << again.out;
}

// Version 4 of the schema kept a name once only by the login's check. The owner's upgrade
// lists every name stored twice with the remedies and changes nothing; delete, on the database
// still waiting, resolves them; then the upgrade runs and every recorded value stays.
TEST(LabServer, AnUpgradeNamesTheNamesStoredTwiceUntilDeleteHasResolvedThem) {
    TempDir dir;
    const std::string dbname = unique("twice");
    db::PostgresBackend owner = earlierServer(dbname, 4);
    auto connection = owner.open(false);
    connection->execute(
        "INSERT INTO [SubjectInfo] ([Subject], [Major]) VALUES ('jo', 'Biology'), "
        "('JO', 'Physics'), ('ada', 'Art'), ('ADA', 'Law'), ('Émile', 'Music')");
    connection->execute(
        "INSERT INTO [SubjectSettings] VALUES ('jo', 'Clinic', 'a', 'b'), "
        "('jo', 'Clinic', 'c', 'd'), ('ada', 'Clinic', 'a', 'b')");
    connection->execute(
        "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score]) VALUES ('JO', "
        "'Clinic', 1, 1010), ('ada', 'Clinic', 1, 990)");
    const auto count = [&](const std::string& sql) {
        std::vector<db::Value> row;
        owner.open(true)->query(sql, {})->step(row);
        return row[0].integer();
    };
    Folder folder = serverFolder(dir.path / "owner", dbname, "orvex");

    auto refused = folder.lab({"server", "upgrade", "--station", "orvex"});
    EXPECT_EQ(refused.exit, 1);
    for (const char* text :
         {"holds participants' names stored more than once", "SubjectInfo: \"jo\", \"JO\", 2 rows",
          "SubjectInfo: \"ada\", \"ADA\", 2 rows",
          "SubjectSettings: \"jo\" in scenario \"Clinic\", 2 rows",
          "orvex-lab delete --subject NAME --keep-first --yes"})
        EXPECT_NE(refused.err.find(text), std::string::npos) << text << "\n" << refused.err;
    // The server's folding already takes these spellings for one participant, as delete does:
    // removing one spelling would remove both.
    EXPECT_EQ(refused.err.find("participants of their own"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("Émile"), std::string::npos) << refused.err;
    EXPECT_EQ(count("SELECT [version] FROM [orvexSchema]"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM [SubjectInfo]"), 5);

    // Other commands refuse the waiting database, naming the upgrade.
    auto summary = folder.lab({"summary"});
    EXPECT_EQ(summary.exit, 1);
    EXPECT_NE(summary.err.find("orvex-lab server upgrade"), std::string::npos) << summary.err;

    auto listed = folder.lab({"delete", "--subject", "jo", "--keep-first"});
    ASSERT_EQ(listed.exit, 0) << listed.err;
    EXPECT_NE(listed.out.find("2 later registrations of jo, which --yes removes"),
              std::string::npos)
        << listed.out;
    EXPECT_EQ(count("SELECT count(*) FROM [SubjectInfo]"), 5);
    auto kept = folder.lab({"delete", "--subject", "JO", "--keep-first", "--yes"});
    ASSERT_EQ(kept.exit, 0) << kept.err;
    EXPECT_NE(kept.out.find("  SubjectInfo: 1 rows"), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("  SubjectSettings: 1 rows"), std::string::npos) << kept.out;
    auto gone = folder.lab({"delete", "--subject", "Ada", "--yes"});
    ASSERT_EQ(gone.exit, 0) << gone.err;
    EXPECT_NE(gone.out.find("  SubjectInfo: 2 rows"), std::string::npos) << gone.out;
    EXPECT_NE(gone.out.find("  dataTrial: 1 rows"), std::string::npos) << gone.out;

    auto upgraded = folder.lab({"server", "upgrade", "--station", "orvex"});
    ASSERT_EQ(upgraded.exit, 0) << upgraded.err;
    EXPECT_NE(upgraded.out.find("from schema version 4"), std::string::npos) << upgraded.out;
    std::vector<db::Value> row;
    ASSERT_TRUE(owner.open(true)
                    ->query("SELECT [Major] FROM [SubjectInfo] WHERE [Subject] = 'jo'", {})
                    ->step(row));
    EXPECT_EQ(row[0].text(), "Biology");
    EXPECT_EQ(count("SELECT count(*) FROM [SubjectInfo]"), 2);
    EXPECT_EQ(count("SELECT [Score] FROM [dataTrial] WHERE [Subject] = 'JO'"), 1010);
    auto summed = folder.lab({"summary"});
    EXPECT_EQ(summed.exit, 0) << summed.err;
}

std::int64_t countOf(db::PostgresBackend& backend, const std::string& sql) {
    std::vector<db::Value> row;
    backend.open(true)->query(sql, {})->step(row);
    return row[0].integer();
}

// Version 5's unique trial, event and pilot indexes hold one row per name as the server folded
// it then: spellings the new folding joins there ("Straße" and "STRAẞE", recorded without a
// registration) are listed as the registrations are, table, names and rows, with the remedy,
// and the whole upgrade waits, never stopping on the server's own "could not create unique
// index".
TEST(LabServer, AnUpgradeListsTrialsEventsAndPilotsWhoseNamesTheNewFoldingJoins) {
    TempDir dir;
    const std::string dbname = unique("clash");
    db::PostgresBackend owner = earlierServer(dbname, 5);
    {
        auto connection = owner.open(false);
        connection->execute(
            "INSERT INTO [dataTrial] ([Subject], [Setting], [Trial], [Score]) VALUES "
            "('Straße', 'Clinic', 1, 1010), ('STRAẞE', 'Clinic', 1, 990), "
            "('STRAẞE', 'Clinic', 2, 970), ('jo', 'Clinic', 1, 1000)");
        connection->execute(
            "INSERT INTO [dataEvents] ([EventID], [Subject], [Trial], [Action]) VALUES "
            "('a01_001', 'Straße', 1, 'Testing'), ('a01_001', 'STRAẞE', 1, 'Testing'), "
            "('b01_002', 'STRAẞE', 1, 'Testing'), ('jo01_001', 'jo', 1, 'Testing')");
        connection->execute(
            "INSERT INTO [SubjectPilots] VALUES ('Straße', '2026-12-01T10:00:00Z'), "
            "('STRAẞE', '2026-12-02T10:00:00Z')");
    }
    Folder folder = serverFolder(dir.path / "owner", dbname, "orvex");

    auto refused = folder.lab({"server", "upgrade", "--station", "orvex"});
    EXPECT_EQ(refused.exit, 1);
    for (const char* text : {"SubjectPilots: \"Straße\", \"STRAẞE\", 2 rows",
                             "dataTrial: \"Straße\", \"STRAẞE\" in trial 1, 2 rows",
                             "dataEvents: \"Straße\", \"STRAẞE\" in trial 1, event a01_001, 2 rows",
                             "orvex-lab delete --subject NAME --yes, NAME spelled as listed"})
        EXPECT_NE(refused.err.find(text), std::string::npos) << text << "\n" << refused.err;
    for (const char* text : {"could not create", "in trial 2", "b01_002", "\"jo\"", "--keep-first"})
        EXPECT_EQ(refused.err.find(text), std::string::npos) << text << "\n" << refused.err;
    // Rolled back whole: the version, the folding and every row as they were.
    EXPECT_EQ(countOf(owner, "SELECT [version] FROM [orvexSchema]"), 5);
    EXPECT_EQ(db::serverCaseFoldUnicodeVersion(*owner.open(true)), "");
    EXPECT_EQ(countOf(owner, "SELECT count(*) FROM [dataTrial]"), 4);
    EXPECT_EQ(countOf(owner, "SELECT count(*) FROM [dataEvents]"), 4);
    EXPECT_EQ(countOf(owner, "SELECT count(*) FROM [SubjectPilots]"), 2);

    auto removed = folder.lab({"delete", "--subject", "STRAẞE", "--yes"});
    ASSERT_EQ(removed.exit, 0) << removed.err;
    EXPECT_NE(removed.out.find("  dataTrial: 2 rows"), std::string::npos) << removed.out;
    auto upgraded = folder.lab({"server", "upgrade", "--station", "orvex"});
    ASSERT_EQ(upgraded.exit, 0) << upgraded.err;
    EXPECT_EQ(countOf(owner, "SELECT [Score] FROM [dataTrial] WHERE [Subject] = 'Straße'"), 1010);
    EXPECT_EQ(countOf(owner, "SELECT count(*) FROM [dataEvents]"), 2);
    EXPECT_EQ(countOf(owner,
                      "SELECT count(*) FROM [dataTrial] WHERE casefold([Subject]) = "
                      "casefold('STRASSE')"),
              1);
}

// Makes the server's folding as a program of another ICU would have: the function of another
// rule (upper, then lower, which keeps "ẞ" from "ss"), its comment naming Unicode 9.0, the
// indexes over it built again.
void foldAsAnotherIcu(db::Connection& connection) {
    std::vector<std::string> indexes;
    auto rows = connection.query(
        "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'public' AND indexdef LIKE "
        "'%orvex_casefold%'",
        {});
    std::vector<db::Value> row;
    std::vector<std::pair<std::string, std::string>> found;
    while (rows->step(row)) found.emplace_back(row[0].text(), row[1].text());
    connection.execute("BEGIN");
    for (const auto& index : found) connection.execute("DROP INDEX \"" + index.first + "\"");
    connection.execute(
        "CREATE OR REPLACE FUNCTION orvex_casefold(name text) RETURNS text LANGUAGE sql IMMUTABLE "
        "STRICT PARALLEL SAFE RETURN normalize(lower(upper(normalize(name, NFD) COLLATE "
        "\"und-x-icu\")), NFC)");
    connection.execute(
        "COMMENT ON FUNCTION orvex_casefold(text) IS 'Names as Orvex compares them: Unicode 9.0 "
        "full case folding between NFD and NFC'");
    for (const auto& index : found) connection.execute(index.second);
    connection.execute("COMMIT");
}

// A server whose folding came from a program of another Unicode version: check names both
// versions and the remedy; the owner's upgrade makes the folding again at the same schema
// version, first listing the names the new folding would join (changing nothing until each is
// resolved), and check is quiet afterwards.
TEST(LabServer, AFoldingOfAnotherUnicodeVersionIsNamedByCheckAndMadeAgainByTheUpgrade) {
    TempDir dir;
    const std::string dbname = unique("icu");
    db::PostgresBackend(testing::serverSettings(testing::sharedServerSocket(), "postgres"))
        .open(false)
        ->execute("CREATE DATABASE \"" + dbname + "\"");
    Folder folder = serverFolder(dir.path / "owner", dbname, "orvex");
    ASSERT_EQ(folder.lab({"server", "upgrade", "--station", "orvex"}).exit, 0);
    db::PostgresBackend owner(testing::serverSettings(testing::sharedServerSocket(), dbname));
    EXPECT_EQ(db::serverCaseFoldUnicodeVersion(*owner.open(true)), db::caseFoldUnicodeVersion());
    const auto quiet = folder.lab({"check"});
    EXPECT_EQ(quiet.err.find("folds names by Unicode"), std::string::npos) << quiet.err;

    foldAsAnotherIcu(*owner.open(false));
    owner.open(false)->execute(
        "INSERT INTO [SubjectInfo] ([Subject], [Major]) VALUES ('Straße', 'Law'), "
        "('STRAẞE', 'Art'), ('jo', 'Music')");
    const std::string warning = "folds names by Unicode 9.0, this program by Unicode " +
                                db::caseFoldUnicodeVersion() + ": run orvex-lab server upgrade";
    auto checked = folder.lab({"check"});
    EXPECT_EQ(checked.exit, 0) << checked.err;
    EXPECT_NE(checked.err.find("warning: The " + owner.describe() + " " + warning),
              std::string::npos)
        << checked.err;

    auto refused = folder.lab({"server", "upgrade", "--station", "orvex"});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_NE(refused.err.find("SubjectInfo: \"Straße\", \"STRAẞE\", 2 rows"), std::string::npos)
        << refused.err;
    EXPECT_EQ(db::serverCaseFoldUnicodeVersion(*owner.open(true)), "9.0");
    EXPECT_EQ(countOf(owner,
                      "SELECT count(*) FROM [SubjectInfo] WHERE casefold([Subject]) = "
                      "casefold('strasse')"),
              1);

    ASSERT_EQ(folder.lab({"delete", "--subject", "STRAẞE", "--yes"}).exit, 0);
    auto upgraded = folder.lab({"server", "upgrade", "--station", "orvex"});
    ASSERT_EQ(upgraded.exit, 0) << upgraded.err;
    EXPECT_NE(upgraded.out.find("made by Unicode 9.0, is made again by Unicode " +
                                db::caseFoldUnicodeVersion()),
              std::string::npos)
        << upgraded.out;
    EXPECT_EQ(countOf(owner, "SELECT [version] FROM [orvexSchema]"), db::currentSchemaVersion);
    EXPECT_EQ(db::serverCaseFoldUnicodeVersion(*owner.open(true)), db::caseFoldUnicodeVersion());
    // This program's rule, its unique index over it: "STRAẞE" is the registered "Straße".
    EXPECT_EQ(countOf(owner,
                      "SELECT count(*) FROM [SubjectInfo] WHERE casefold([Subject]) = "
                      "casefold('STRAẞE')"),
              1);
    EXPECT_THROW(
        owner.open(false)->execute("INSERT INTO [SubjectInfo] ([Subject]) VALUES ('STRASSE')"),
        db::EngineError);
    auto after = folder.lab({"check"});
    EXPECT_EQ(after.err.find("folds names by Unicode"), std::string::npos) << after.err;
    auto again = folder.lab({"server", "upgrade", "--station", "orvex"});
    EXPECT_NE(again.out.find("already"), std::string::npos) << again.out;
}

}  // namespace
}  // namespace orvex
