#include "lab/lab.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

#include "core/convert.h"
#include "core/version.h"
#include "database/case_fold.h"
#include "database/database_config.h"
#include "database/folder_setup.h"
#include "database/participants.h"
#include "database/postgres_schema.h"
#include "lab/arguments.h"
#include "lab/copy.h"
#include "lab/export.h"
#include "lab/output_folder.h"
#include "lab/record_check.h"
#include "lab/scenario_content.h"
#include "lab/simulate.h"
#include "lab/study.h"

namespace orvex::lab {

namespace fs = std::filesystem;

namespace {

const char* const toolHelp =
    "Usage: orvex-lab COMMAND [OPTIONS]\n"
    "\n"
    "The researcher's tool for an Orvex study. It works on the application folder\n"
    "orvex uses (the folder ORVEX_HOME names, or else the one orvex-lab --version\n"
    "prints) and its database, with the password of its orvex.conf.\n"
    "\n"
    "Commands:\n"
    "  export            the recorded tables as CSV files, with codebook.csv\n"
    "  scenario export   the scenario tables as CSV files to edit in a spreadsheet\n"
    "  scenario import   check a folder of scenario files and put them in the database\n"
    "  check             the scenario check of the program, for every scenario\n"
    "  simulate          scripted participants play whole experiments headless\n"
    "  summary           trials, endings and scores per participant and scenario\n"
    "  copy              the study's database to a server, or from a server to a file\n"
    "  pilot             mark a participant as a pilot, for export --no-pilots\n"
    "  delete            list, or remove, every row of one participant\n"
    "\n"
    "Every command takes --db FILE to work on another database file of the study's\n"
    "password (such as one written by simulate) and --help to explain itself.\n"
    "orvex-lab --version prints the program's version and the application folder.\n"
    "Exit status: 0 success, 1 a finding or bad input, 2 a usage error.\n";

const char* const copyHelp =
    "Usage: orvex-lab copy --to CONF [--db FILE]\n"
    "\n"
    "Copies the study's database into the one another orvex.conf names: from the embedded\n"
    "file to a PostgreSQL server (CONF has [database] backend = postgresql), or from the\n"
    "server this folder's orvex.conf names back to a file (the data/OrvexData.db beside CONF,\n"
    "made with CONF's password when it is not there). The target must be empty. Every table\n"
    "is copied in a transaction of its own; row counts and a checksum per table are compared\n"
    "at the end.\n"
    "\n"
    "  --to CONF   the orvex.conf of the target\n"
    "  --db FILE   another database file of this study (default: data/OrvexData.db)\n";

const char* const exportHelp =
    "Usage: orvex-lab export [--out DIR] [--subject NAME]... [--setting NAME]... [--db FILE]\n"
    "\n"
    "Writes one CSV file per recorded table (dataTrial, dataConditions, dataEvents,\n"
    "dataGetTests, dataGetSymptoms, dataTreatments, dataHypotheses, dataHypothesisState,\n"
    "SubjectInfo, SubjectSettings, dataScenarioContent) and codebook.csv, which describes\n"
    "every field. UTF-8, a header row, RFC 4180 quoting, an empty field for a missing value\n"
    "(\"\" for an empty text), rows in the order they were recorded, file contents in\n"
    "base64. Rows join on Subject, Trial and the key (EventID, StateID). All files show the\n"
    "database at one moment. The folder appears only when complete.\n"
    "\n"
    "  --out DIR        the folder to create (default: orvex-export-DATE-TIME here)\n"
    "  --subject NAME   only this participant's rows (letter case ignored); repeatable;\n"
    "                   rows recorded without their episode are left out\n"
    "  --setting NAME   only rows of this scenario; repeatable\n"
    "  --db FILE        another database file (default: data/OrvexData.db)\n";

const char* const scenarioHelp =
    "Usage: orvex-lab scenario export DIR [--db FILE]\n"
    "       orvex-lab scenario import DIR [--db FILE]\n"
    "\n"
    "export writes the scenario tables (tblAppDefault, tblVocabulary, tblBaseRates,\n"
    "tblDiseaseSymptom, tblPatients, tblTests, tblTreatments) into the new folder DIR, one\n"
    "CSV file each.\n"
    "import reads those files from DIR and checks everything first: the form of the files,\n"
    "types, ranges, the Count columns, the patient files in Patients/ and the scenario check\n"
    "of the program. It reports every finding with file, line and column and writes nothing\n"
    "unless all is sound; then it replaces the scenario rows in one transaction. Recorded\n"
    "data is never touched. Importing into the study's database needs orvex to be closed.\n";

const char* const checkHelp =
    "Usage: orvex-lab check [--db FILE]\n"
    "\n"
    "Runs the scenario check the program runs at start-up for every scenario, and checks\n"
    "the participants' stored term orders and the patient files. Warns of every key text\n"
    "(EventID, StateID) that names more than one episode, such as P1 in trial 105 and P11\n"
    "in trial 5: rows recorded before Subject and Trial were kept beside the keys cannot be\n"
    "told apart by the key. Lists every error and warning; the exit status is 1 when there\n"
    "is an error.\n";

const char* const summaryHelp =
    "Usage: orvex-lab summary [--db FILE]\n"
    "\n"
    "Per participant and scenario: the trials, how they ended, and the score from the\n"
    "first trial to the last (the score a row holds: after the episode once completed).\n";

const char* const pilotHelp =
    "Usage: orvex-lab pilot --subject NAME [--db FILE]\n"
    "\n"
    "Marks the registered participant NAME (letter case ignored) as a pilot, in the table\n"
    "SubjectPilots. Nothing of theirs is changed; orvex-lab export --no-pilots leaves every\n"
    "row of a pilot out.\n";

const char* const deleteHelp =
    "Usage: orvex-lab delete --subject NAME [--setting NAME] [--keep-first] [--yes] [--db FILE]\n"
    "\n"
    "Lists the rows of participant NAME (letter case ignored) in every table: registration,\n"
    "pilot mark, term orders, trials with their conditions, events and detail rows. With\n"
    "--yes it removes them, all in one transaction, and prints what it removed. Rows recorded\n"
    "without their participant (before Subject and Trial were kept beside every key) stay.\n"
    "Orvex should be closed meanwhile.\n"
    "\n"
    "  --setting NAME  only the rows of that scenario; the registration stays\n"
    "  --keep-first    only the later registrations and term orders of a name stored twice,\n"
    "                  which an upgrade of the database asks to resolve; trials stay\n"
    "  --yes           remove them; without it nothing is changed\n"
    "  --db FILE       another database file (default: data/OrvexData.db)\n";

int usage(Console& c, const std::string& command, const std::string& problem) {
    c.err << "orvex-lab" << (command.empty() ? "" : " " + command) << ": " << problem << "\n"
          << "Try 'orvex-lab" << (command.empty() ? "" : " " + command) << " --help'.\n";
    return exitUsage;
}

fs::path databaseOption(const Arguments& args) {
    return args.has("db") ? fs::absolute(args.value("db")) : fs::path();
}

std::string stamp() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

void printFindings(Console& c, const std::vector<Finding>& findings) {
    for (const auto& f : findings) c.err << (f.error ? "error: " : "warning: ") << f.text << "\n";
}

int exportCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "export", "unexpected " + args.positional[0]);
    Study study(folder, databaseOption(args));
    const fs::path target = args.value("out", "orvex-export-" + stamp());
    ExportChoice choice{args.values("subject"), args.values("setting")};
    const auto counts =
        exportRecorded(study.backend(), target, choice, c.terminal ? &c.err : nullptr);
    long long rows = 0;
    for (const auto& count : counts) rows += count.rows;
    c.out << "Exported " << rows << " rows of " << counts.size() << " tables to "
          << fs::absolute(target).lexically_normal().string() << "\n";
    return exitSuccess;
}

int scenarioCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (args.positional.size() != 2 ||
        (args.positional[0] != "export" && args.positional[0] != "import"))
        return usage(c, "scenario", "give export DIR or import DIR");
    const fs::path dir = args.positional[1];
    Study study(folder, databaseOption(args));
    if (args.positional[0] == "export") {
        withConnection(study.backend(), true, [&](db::Connection& connection) {
            connection.execute("BEGIN");
            const ScenarioContent content = readScenario(connection);
            connection.execute("COMMIT");
            writeFolder(dir,
                        [&](const fs::path& temporary) { writeScenarioFiles(content, temporary); });
        });
        c.out << "Wrote the scenario tables to " << fs::absolute(dir).lexically_normal().string()
              << "\n";
        return exitSuccess;
    }
    if (!fs::is_directory(dir)) {
        c.err << "There is no folder " << dir.string() << ".\n";
        return exitFinding;
    }
    ScenarioContent content;
    std::vector<Finding> findings = readScenarioFiles(dir, content);
    if (!hasErrors(findings)) {
        std::vector<StoredOrders> orders;
        withConnection(study.backend(), true,
                       [&](db::Connection& connection) { orders = readStoredOrders(connection); });
        auto checked = checkScenario(content, folder.patientsFolder(), orders);
        findings.insert(findings.end(), checked.begin(), checked.end());
    } else {
        // Cells at fault leave the scenario check nothing sound to judge, but the patient
        // files can still be looked for, so that one import lists what is to be mended.
        auto checked = checkPatientFiles(content, folder.patientsFolder());
        findings.insert(findings.end(), checked.begin(), checked.end());
    }
    printFindings(c, findings);
    if (hasErrors(findings)) {
        c.err << "Nothing was written to " << study.file.string() << ".\n";
        return exitFinding;
    }
    // The program reads the scenario at every start; it must not be running while it changes.
    std::unique_ptr<db::AppFolderLock> oneCopy;
    if (study.isStudyFile()) oneCopy = std::make_unique<db::AppFolderLock>(folder);
    withConnection(study.backend(), false,
                   [&](db::Connection& connection) { replaceScenario(connection, content); });
    std::size_t rows = 0;
    for (const auto& t : content.tables) rows += t.rows.size();
    c.out << "Imported " << rows << " rows of " << content.tables.size() << " scenario tables into "
          << study.file.string() << "\n";
    return exitSuccess;
}

int checkCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "check", "unexpected " + args.positional[0]);
    Study study(folder, databaseOption(args));
    ScenarioContent content;
    std::vector<StoredOrders> orders;
    std::vector<Finding> keys;
    withConnection(study.backend(), true, [&](db::Connection& connection) {
        connection.execute("BEGIN");
        content = readScenario(connection);
        orders = readStoredOrders(connection);
        keys = checkRecordKeys(connection);
        connection.execute("COMMIT");
    });
    auto findings = checkScenario(content, folder.patientsFolder(), orders);
    findings.insert(findings.end(), keys.begin(), keys.end());
    printFindings(c, findings);
    const auto errors =
        std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
    c.out << content.of("tblAppDefault").rows.size() << " scenarios checked: " << errors
          << " errors, " << findings.size() - errors << " warnings\n";
    return errors ? exitFinding : exitSuccess;
}

int summaryCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "summary", "unexpected " + args.positional[0]);
    Study study(folder, databaseOption(args));
    struct Group {
        std::string subject, setting;
        int trials = 0;
        std::vector<std::pair<std::string, int>> endings;  // in the order first met
        std::string firstScore, lastScore;
    };
    std::vector<Group> groups;
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    withConnection(study.backend(), true, [&](db::Connection& connection) {
        groups.clear();
        index.clear();
        auto statement = connection.query(
            "SELECT [Subject], [Setting], [Result], [Score] FROM [dataTrial] ORDER BY rowid", {});
        std::vector<db::Value> row;
        while (statement->step(row)) {
            // One participant whatever the letter case of a login, as the program counts them.
            auto key = std::make_pair(db::foldCase(row[0].text()), row[1].text());
            auto [found, added] = index.emplace(key, groups.size());
            if (added) groups.push_back({row[0].text(), row[1].text(), 0, {}, row[3].text(), {}});
            Group& g = groups[found->second];
            ++g.trials;
            g.lastScore = row[3].text();
            const std::string ending = row[2].isNull() ? "unfinished" : row[2].text();
            auto e = std::find_if(g.endings.begin(), g.endings.end(),
                                  [&](const auto& p) { return p.first == ending; });
            if (e == g.endings.end())
                g.endings.emplace_back(ending, 1);
            else
                ++e->second;
        }
    });
    if (groups.empty()) {
        c.out << "No trials are recorded.\n";
        return exitSuccess;
    }
    std::vector<std::vector<std::string>> table{
        {"Participant", "Scenario", "Trials", "Score", "Endings"}};
    for (const Group& g : groups) {
        std::string endings;
        for (const auto& [name, count] : g.endings)
            endings += (endings.empty() ? "" : ", ") + name + " " + std::to_string(count);
        table.push_back({g.subject, g.setting, std::to_string(g.trials),
                         g.firstScore + " -> " + g.lastScore, endings});
    }
    std::vector<std::size_t> widths(table[0].size(), 0);
    for (const auto& row : table)
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    for (const auto& row : table) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool last = i + 1 == row.size();
            const std::string pad(widths[i] - row[i].size(), ' ');
            line += i == 2 ? pad + row[i] : row[i] + (last ? "" : pad);
            if (!last) line += "  ";
        }
        c.out << line << "\n";
    }
    return exitSuccess;
}

int copyCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "copy", "unexpected " + args.positional[0]);
    const fs::path conf = args.value("to");
    if (conf.empty()) throw UsageError("give --to CONF, the orvex.conf of the target");
    if (!fs::exists(conf)) throw LabError("There is no " + conf.string() + ".");

    std::unique_ptr<Study> study;
    std::unique_ptr<db::Backend> server;
    db::Backend* from = nullptr;
    if (fs::exists(folder.configFile()) &&
        db::readDatabaseConfig(folder.configFile()).kind == db::DatabaseConfig::Kind::Server) {
        server = std::make_unique<db::PostgresBackend>(
            db::readDatabaseConfig(folder.configFile()).server);
        from = server.get();
    } else {
        study = std::make_unique<Study>(folder, databaseOption(args));
        from = &study->backend();
    }

    std::unique_ptr<db::Backend> target;
    auto config = db::readDatabaseConfig(conf);
    if (config.kind == db::DatabaseConfig::Kind::Server) {
        auto pg = std::make_unique<db::PostgresBackend>(std::move(config.server));
        db::preparePostgresDatabase(*pg, "SELECT 1;");  // the schema, no content
        target = std::move(pg);
    } else {
        db::AppFolder targetFolder{fs::absolute(conf).parent_path()};
        if (conf.filename() != targetFolder.configFile().filename())
            throw LabError(
                "A file target is named by the orvex.conf of its application folder, "
                "not " +
                conf.string() + ".");
        const std::string password = db::prepareAppFolder(targetFolder);
        if (!fs::exists(targetFolder.databaseFile()))
            db::SqlCipherBackend::create(targetFolder.databaseFile(), password, db::schemaScript());
        target = std::make_unique<db::SqlCipherBackend>(targetFolder.databaseFile(), password);
    }

    auto copies = copyStudy(*from, *target);
    for (const auto& copy : copies)
        c.out << copy.table << " " << copy.rows << " rows, checksum " << copy.checksum.substr(0, 16)
              << "\n";
    c.out << copies.size() << " tables copied to " << conf.string()
          << "; row counts and checksums agree\n";
    return exitSuccess;
}

void printRows(Console& c, const std::vector<db::RowCount>& rows) {
    for (const auto& r : rows)
        if (r.rows > 0) c.out << "  " << r.table << ": " << r.rows << " rows\n";
}

long long totalRows(const std::vector<db::RowCount>& rows) {
    long long total = 0;
    for (const auto& r : rows) total += r.rows;
    return total;
}

// A participant the command names must be registered; the message lists who is.
void requireRegistered(db::Connection& connection, const std::string& name) {
    if (!db::registeredName(connection, name).empty()) return;
    std::string names;
    for (const auto& n : db::registeredNames(connection)) names += (names.empty() ? "" : ", ") + n;
    throw LabError("No participant is registered as " + name +
                   ". Registered: " + (names.empty() ? "none" : names) + ".");
}

int pilotCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "pilot", "unexpected " + args.positional[0]);
    const std::string name = args.value("subject");
    if (name.empty()) throw UsageError("give --subject NAME");
    Study study(folder, databaseOption(args));
    bool marked = false;
    std::string registered;
    withConnection(study.backend(), false, [&](db::Connection& connection) {
        requireRegistered(connection, name);
        registered = db::registeredName(connection, name);
        marked = db::markPilot(connection, name, utcText(std::chrono::system_clock::now()));
    });
    c.out << registered << (marked ? " is marked as a pilot" : " was marked as a pilot already")
          << "; export --no-pilots leaves their rows out.\n";
    return exitSuccess;
}

int deleteCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "delete", "unexpected " + args.positional[0]);
    const std::string name = args.value("subject");
    const std::string setting = args.value("setting");
    const bool keepFirst = args.has("keep-first");
    if (name.empty()) throw UsageError("give --subject NAME");
    if (keepFirst && !setting.empty()) throw UsageError("--keep-first takes no --setting");
    Study study(folder, databaseOption(args), db::Durability::durable, true);
    std::vector<db::RowCount> rows;
    const bool remove = args.has("yes");
    withConnection(study.backend(), !remove, [&](db::Connection& connection) {
        requireRegistered(connection, name);
        if (keepFirst)
            rows = remove ? db::removeLaterRows(connection, name) : db::laterRows(connection, name);
        else
            rows = remove ? db::removeParticipant(connection, name, setting)
                          : db::participantRows(connection, name, setting);
    });
    const std::string what = std::string(keepFirst ? "later registrations of " : "rows of ") +
                             name + (setting.empty() ? "" : " in scenario " + setting);
    if (totalRows(rows) == 0) {
        c.out << "There are no " << what << ".\n";
        return exitSuccess;
    }
    c.out << (remove ? "Removed " : "") << totalRows(rows) << " " << what
          << (remove ? ":\n" : ", which --yes removes:\n");
    printRows(c, rows);
    return exitSuccess;
}

struct Command {
    std::string name;
    const char* help;
    std::vector<OptionSpec> options;
    std::function<int(Console&, const db::AppFolder&, const Arguments&)> run;
};

std::vector<Command> commands() {
    const OptionSpec db{"db"};
    return {
        {"export",
         exportHelp,
         {{"out"}, {"subject", true, true}, {"setting", true, true}, db},
         exportCommand},
        {"scenario", scenarioHelp, {db}, scenarioCommand},
        {"check", checkHelp, {db}, checkCommand},
        {"simulate",
         simulateHelp,
         {{"setting"}, {"participants"}, {"episodes"}, {"strategy"}, {"seed"}, db},
         simulateCommand},
        {"summary", summaryHelp, {db}, summaryCommand},
        {"copy", copyHelp, {{"to"}, db}, copyCommand},
        {"pilot", pilotHelp, {{"subject"}, db}, pilotCommand},
        {"delete",
         deleteHelp,
         {{"subject"}, {"setting"}, {"keep-first", false}, {"yes", false}, db},
         deleteCommand},
    };
}

}  // namespace

int runLab(const std::vector<std::string>& args, const db::AppFolder& folder, Console console) {
    if (args.empty()) return usage(console, "", "give a command");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        console.out << toolHelp;
        return exitSuccess;
    }
    if (args[0] == "--version") {
        console.out << "orvex-lab " << programVersion() << "\n" << db::folderLine(folder) << "\n";
        return exitSuccess;
    }
    for (const Command& command : commands()) {
        if (command.name != args[0]) continue;
        std::string problem;
        auto parsed = parseArguments(std::vector<std::string>(args.begin() + 1, args.end()),
                                     command.options, problem);
        if (!parsed) return usage(console, command.name, problem);
        if (parsed->help) {
            console.out << command.help;
            return exitSuccess;
        }
        try {
            return command.run(console, folder, *parsed);
        } catch (const UsageError& e) {
            return usage(console, command.name, e.what());
        } catch (const std::exception& e) {
            console.err << "orvex-lab " << command.name << ": " << e.what() << "\n";
            return exitFinding;
        }
    }
    return usage(console, "", "unknown command " + args[0]);
}

}  // namespace orvex::lab
