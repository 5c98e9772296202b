/*
 * Turns a lab's PostgreSQL setup into SQL text and runs it. One path builds a script from three
 * checked names, then either prints it for psql or executes it over two connections, because the
 * script changes database halfway. The other path connects with the settings of the folder's
 * configuration, upgrades the schema and then renews the station role's privileges in a
 * transaction of its own. Names go into the SQL by concatenation, so they pass checkedName before
 * any builder sees them. A separate query reports which of the granted table privileges a role
 * lacks.
 */
#include "lab/server.h"

#include "database/app_folder.h"
#include "database/case_fold.h"
#include "database/database_config.h"
#include "database/postgres_backend.h"
#include "database/postgres_schema.h"
#include "database/schema_upgrade.h"
#include "database/table_description.h"
#include "lab/study.h"

namespace orvex::lab {

// The defaults named in this text are also written in LabNames, upgradeCommand (the station role)
// and initCommand (the admin role); a change to one needs the others.
const char* const serverHelp =
    "Usage: orvex-lab server init [--dbname NAME] [--owner ROLE] [--station ROLE]\n"
    "                             [--run --admin ROLE]\n"
    "       orvex-lab server upgrade [--station ROLE]\n"
    "\n"
    "For a lab whose stations share one PostgreSQL database.\n"
    "init prints the SQL a superuser of the server runs once (psql takes it as it is): the\n"
    "database's owner role and the stations' role, both without a password (give each one\n"
    "with psql's \\password), the database owned by the owner and closed to everyone else,\n"
    "and the stations' right to connect. With --run it runs that SQL itself, connected as\n"
    "ROLE (--admin) to the server of this folder's orvex.conf, with the password libpq finds\n"
    "for that role (PGPASSWORD, ~/.pgpass), never the one of orvex.conf.\n"
    "upgrade, run on a folder whose orvex.conf names the owner role, gives an empty database\n"
    "the schema and the demo content, brings one of an earlier Orvex up to date in one\n"
    "transaction, and grants the stations' role what a station needs: to read every table and\n"
    "to add and change rows of the recorded ones, nothing more. Stations refuse a database of\n"
    "an earlier schema until it has run. On a database whose folding of names was made by a\n"
    "program of another Unicode version (orvex-lab check names it), it makes that folding again\n"
    "from this program's, listing first any names the new folding would join.\n"
    "\n"
    "  --dbname NAME   the database (default: orvex)\n"
    "  --owner ROLE    the role that owns it (default: orvex_owner)\n"
    "  --station ROLE  the role the stations log in with (default: orvex_station)\n"
    "  --run           run the SQL instead of printing it\n"
    "  --admin ROLE    the superuser --run connects as (default: postgres)\n";

namespace {

// Quoting keeps the capitals of table names such as dataTrial, which PostgreSQL would otherwise
// fold to lower case. Quotes inside the name are not doubled, so callers pass only checked names
// or the program's own table names.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The settings come back whole, with the configured user and password. The upgrade connects with
// them as they are, while init --run replaces the user, password and database.
db::PostgresSettings serverOf(const db::AppFolder& folder) {
    if (!std::filesystem::exists(folder.configFile()))
        throw LabError("There is no " + folder.configFile().string() + ".");
    auto config = db::readDatabaseConfig(folder.configFile());
    if (config.kind != db::DatabaseConfig::Kind::Server)
        throw LabError(folder.configFile().string() +
                       " names no server: give it [database] backend = postgresql with the "
                       "server's host, dbname and user.");
    return config.server;
}

}  // namespace

std::string checkedName(const std::string& name, const std::string& what) {
    // PostgreSQL cuts identifiers at 63 bytes by default, so a longer name would silently become
    // another one. The test for emptiness comes first because name[0] is read after it.
    bool ok = !name.empty() && name.size() <= 63 && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) ok = false;
    if (!ok)
        throw UsageError(what + " " + name +
                         " is no plain name: use lower-case letters, digits and _ only");
    return name;
}

// initCommand cuts this text apart again: every SQL statement must end in a semicolon and a
// newline, and exactly one \connect line must part the server's statements from those for the new
// database. The roles come first because CREATE DATABASE names the owner.
std::string initScript(const LabNames& n) {
    const std::string db = quoted(n.database), owner = quoted(n.owner), station = quoted(n.station);
    // template0 accepts an encoding other than that of the server's default template. The REVOKE
    // on the database is needed because PostgreSQL lets PUBLIC connect to a new database by
    // default.
    return "-- The roles and the database of an Orvex lab, run once by a superuser.\n"
           "CREATE ROLE " +
           owner + " LOGIN;\n" + "CREATE ROLE " + station + " LOGIN;\n" + "CREATE DATABASE " + db +
           " OWNER " + owner + " ENCODING 'UTF8' TEMPLATE template0;\n" +
           "REVOKE ALL ON DATABASE " + db + " FROM PUBLIC;\n" + "GRANT CONNECT ON DATABASE " + db +
           " TO " + station + ";\n" + "\\connect " + db + "\n" +
           "REVOKE ALL ON SCHEMA public FROM PUBLIC;\n" + "ALTER SCHEMA public OWNER TO " + owner +
           ";\n" + "GRANT USAGE ON SCHEMA public TO " + station + ";\n";
}

std::vector<std::string> stationGrants(const std::string& station) {
    const std::string role = quoted(station);
    // Revoking first makes a repeated run narrow the role as well as widen it: a table no longer
    // among the recorded ones loses its write privileges. ALL TABLES covers only tables that exist
    // when the statement runs, so the schema has to be in place before. The sequences are for
    // inserts that draw their numbers from one.
    std::vector<std::string> grants{
        "REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role,
        "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role,
        "GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO " + role,
    };
    for (const auto& table : db::recordedTables())
        grants.push_back("GRANT INSERT, UPDATE ON \"" + std::string(table.table) + "\" TO " + role);
    return grants;
}

std::vector<std::string> missingStationPrivileges(db::Connection& connection,
                                                  const std::string& role) {
    std::vector<std::string> missing;
    auto lacks = [&](const std::string& table, const char* privilege) {
        std::vector<db::Value> row;
        // has_table_privilege reads its table argument as an identifier, so even as a bound
        // parameter the name needs its quotes: a bare dataTrial would be looked up as datatrial.
        // It also counts privileges the role holds through membership in other roles.
        auto statement = connection.query(
            "SELECT has_table_privilege(?, ?, ?)",
            {db::Value(role), db::Value(quoted(table)), db::Value(std::string(privilege))});
        if (statement->step(row) && !row[0].boolean())
            missing.push_back(std::string(privilege) + " on " + table);
    };
    for (const auto* table : db::allTables()) lacks(std::string(table->table), "SELECT");
    for (const auto& table : db::recordedTables()) {
        lacks(std::string(table.table), "INSERT");
        lacks(std::string(table.table), "UPDATE");
    }
    return missing;
}

namespace {

int initCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    LabNames names;
    names.database = checkedName(args.value("dbname", names.database), "--dbname");
    names.owner = checkedName(args.value("owner", names.owner), "--owner");
    names.station = checkedName(args.value("station", names.station), "--station");
    const std::string script = initScript(names);
    // Without --run the command ends here, before the folder's configuration is read, so the
    // script can be printed where no server is configured yet.
    if (!args.has("run")) {
        c.out << script;
        return exitSuccess;
    }
    db::PostgresSettings admin = serverOf(folder);
    admin.user = checkedName(args.value("admin", "postgres"), "--admin");
    // With the password empty, libpq looks for one itself; the configured one belongs to another
    // role.
    admin.password.clear();
    // The lab's database does not exist yet, so the first connection goes to the maintenance
    // database.
    admin.dbname = "postgres";
    // The script's lines, the \connect splitting it in two: one part for the maintenance
    // database, one for the new database.
    const auto split = script.find("\\connect ");
    const std::string first = script.substr(0, split);
    // Skips the whole \connect line, which is a psql command and no SQL; the second connection
    // takes its place.
    const std::string second = script.substr(script.find('\n', split) + 1);
    try {
        {
            db::PostgresBackend server(admin);
            auto connection = server.open(false);
            // CREATE DATABASE runs outside a transaction: one statement at a time.
            std::size_t at = 0;
            // With the script as built this runs five statements: two CREATE ROLE, CREATE
            // DATABASE, REVOKE and GRANT. Cutting at a semicolon and newline holds because checked
            // names contain neither. Each statement takes effect by itself, so those before a
            // failing one stay done.
            while (at < first.size()) {
                auto end = first.find(";\n", at);
                if (end == std::string::npos) break;
                std::string statement = first.substr(at, end - at);
                at = end + 2;
                // The script's opening comment line is stuck to the first CREATE ROLE, since only
                // semicolons divide the text; it is taken off here.
                while (statement.rfind("--", 0) == 0)
                    statement = statement.substr(statement.find('\n') + 1);
                connection->execute(statement);
            }
        }
        // The first connection's block has ended, and the database now exists to connect to.
        admin.dbname = names.database;
        db::PostgresBackend database(admin);
        db::executeScript(*database.open(false), second);
    } catch (const db::EngineError& e) {
        throw LabError("Setting up the lab's database failed: error " + e.codeText() + ": " +
                       e.what());
    }
    c.out << "Made the roles " << names.owner << " and " << names.station << " and the database "
          << names.database
          << ". Give each role its password with psql's \\password, then run orvex-lab server "
             "upgrade with the owner's role.\n";
    return exitSuccess;
}

int upgradeCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    const std::string station = checkedName(args.value("station", "orvex_station"), "--station");
    db::PostgresBackend server(serverOf(folder));
    db::ServerUpgrade done;
    try {
        // Runs before the grants, which name the tables of the current schema.
        done = db::upgradePostgresDatabase(server, db::demoContentScript());
    } catch (const db::NewerDatabaseFile& e) {
        throw LabError(e.what());
    } catch (const db::DuplicateNamesFound& e) {
        throw LabError(e.what());
    }
    try {
        auto connection = server.open(false);
        // One transaction, so that a station at work never meets the moment between the REVOKE and
        // the new grants. The role must already exist, or the first statement fails. The schema
        // upgrade is finished by then and is not undone by a failure here; running the command
        // again repeats the grants.
        connection->execute("BEGIN");
        for (const auto& grant : stationGrants(station)) connection->execute(grant);
        connection->execute("COMMIT");
    } catch (const db::EngineError& e) {
        throw LabError("Granting the stations' role " + station + " its privileges failed: error " +
                       e.codeText() + ": " + e.what());
    }
    // A starting version of 0 stands for an empty database. The refolded case has to be tested
    // before the plain one with equal versions, which would otherwise report that nothing was
    // done.
    if (done.from == 0)
        c.out << "The " << server.describe() << " was empty: it has the schema (version " << done.to
              << ") and the demo content now.\n";
    else if (done.from == done.to && done.refolded)
        c.out << "The " << server.describe() << " is at schema version " << done.to
              << "; its folding of names, made by Unicode "
              << (done.refoldedFrom.empty() ? "(not named)" : done.refoldedFrom)
              << ", is made again by Unicode " << db::caseFoldUnicodeVersion()
              << ", this program's.\n";
    else if (done.from == done.to)
        c.out << "The " << server.describe() << " is at schema version " << done.to
              << " already.\n";
    else
        c.out << "Upgraded the " << server.describe() << " from schema version " << done.from
              << " to " << done.to << ".\n";
    c.out << "The stations' role " << station
          << " may read every table and add and change rows of the recorded ones.\n";
    return exitSuccess;
}

}  // namespace

int serverCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (args.positional.size() != 1) throw UsageError("give init or upgrade");
    if (args.positional[0] == "init") return initCommand(c, folder, args);
    if (args.positional[0] == "upgrade") {
        // Options that only init reads are refused, so that upgrade --run, for instance, is an
        // error and not silently ignored.
        for (const char* option : {"dbname", "owner", "run", "admin"})
            if (args.has(option)) throw UsageError(std::string("--") + option + " is for init");
        return upgradeCommand(c, folder, args);
    }
    throw UsageError("give init or upgrade, not " + args.positional[0]);
}

}  // namespace orvex::lab
