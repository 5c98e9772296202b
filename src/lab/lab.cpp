/*
 * Turns a command line into one run of the study tool: runLab finds the first word in the table
 * that commands() builds, parses the rest against that entry's options and calls its function. The
 * commands written here check their arguments, open a Study and reach its database through
 * withConnection, leaving the work on tables to the lab, db and report functions they call. What
 * they gather is kept in locals outside the connection's callback, so that it can be judged and
 * printed afterwards. Results go to c.out, problems to c.err, and the returned integer is the exit
 * status. A command may also throw: runLab turns a UsageError into the usage message and another
 * standard exception into a finding.
 */
#include "lab/lab.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

#include "core/convert.h"
#include "core/version.h"
#include "database/case_fold.h"
#include "database/completeness.h"
#include "database/csv.h"
#include "database/database_config.h"
#include "database/folder_setup.h"
#include "database/integrity_check.h"
#include "database/participants.h"
#include "database/postgres_schema.h"
#include "database/schema_upgrade.h"
#include "lab/arguments.h"
#include "lab/backup.h"
#include "lab/copy.h"
#include "lab/export.h"
#include "lab/names.h"
#include "lab/output_folder.h"
#include "lab/record_check.h"
#include "lab/replay.h"
#include "lab/report_record.h"
#include "lab/scenario_content.h"
#include "lab/server.h"
#include "lab/simulate.h"
#include "lab/study.h"
#include "report/report.h"
#include "report/study_record.h"
#include "report/study_summary.h"

namespace orvex::lab {

namespace fs = std::filesystem;

namespace {

// Kept by hand beside commands(): a command added there needs a line here too. The scenario
// command is a single entry in that table but has two lines here, because export and import are
// positional words that scenarioCommand tells apart itself.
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
    "  replay            play recorded sessions again and compare the rows they write\n"
    "  summary           trials, endings and scores per participant and scenario\n"
    "  report            a PDF report of the study with its figures\n"
    "  copy              the study's database to a server, or from a server to a file\n"
    "  pilot             mark a participant as a pilot (exported in SubjectPilots)\n"
    "  delete            list, or remove, every row of one participant\n"
    "  backup            the study as a new application folder, with checksums per table\n"
    "  server            a lab's server: its roles and database (init), its schema (upgrade)\n"
    "\n"
    "Every command takes --db FILE to work on another database file of the study's\n"
    "password (such as one written by simulate) and --help to explain itself.\n"
    "A participant (--subject) or scenario (--setting) the study does not hold is an error\n"
    "naming those it holds; names compare with letter case ignored, as the login does.\n"
    "simulate, export, copy and backup show a progress line on the error stream when it is\n"
    "a terminal and the command has run for a second; nothing when it is a file or a pipe.\n"
    "orvex-lab --version prints the program's version and the application folder.\n"
    "Exit status: 0 success, 1 a finding (such as an export whose choice matches no row)\n"
    "or bad input, 2 a usage error.\n";

// The --replace-demo option matters for a server or for a database file that is already there;
// copyCommand makes a missing file by another call, which takes no such option.
const char* const copyHelp =
    "Usage: orvex-lab copy --to CONF [--replace-demo] [--db FILE]\n"
    "\n"
    "Copies the study's database into the one another orvex.conf names: from the embedded\n"
    "file to a PostgreSQL server (CONF has [database] backend = postgresql), or from the\n"
    "server this folder's orvex.conf names back to a file (the data/OrvexData.db beside CONF,\n"
    "made with CONF's password when it is not there). The target must be empty; an empty\n"
    "server database gets the schema with the copy. All tables are copied in one\n"
    "transaction, and their row counts and a checksum per table are compared before it\n"
    "commits: a copy cut off anywhere leaves the target as it was.\n"
    "\n"
    "  --to CONF        the orvex.conf of the target\n"
    "  --replace-demo   accept a target that holds only what a station's first start puts\n"
    "                   there (the demo scenario and options, no participant, no trial) and\n"
    "                   replace it\n"
    "  --db FILE        another database file of this study (default: data/OrvexData.db)\n";

// The default given here for --out has to agree with exportCommand, which puts the name together
// from a fixed prefix and stamp().
const char* const exportHelp =
    "Usage: orvex-lab export [--out DIR] [--subject NAME]... [--setting NAME]... [--tidy]\n"
    "                        [--no-pilots] [--for-spreadsheet] [--db FILE]\n"
    "\n"
    "Writes one CSV file per recorded table (dataTrial, dataConditions, dataEvents,\n"
    "dataGetTests, dataGetSymptoms, dataTreatments, dataHypotheses, dataHypothesisState,\n"
    "SubjectInfo, SubjectPilots, SubjectSettings, dataTimeline, dataScenarioContent),\n"
    "codebook.csv, which describes every field, and datapackage.json, a Frictionless data\n"
    "package that lets a program load every file typed (field types, missing values, keys,\n"
    "levels). UTF-8, a header row, RFC 4180 quoting, an empty field for a missing value\n"
    "(\"\" for an empty text), rows in the order they were recorded, file contents in\n"
    "base64. Rows join on Subject, Trial and the key (EventID, StateID). All files show\n"
    "the database at one moment. The\n"
    "folder appears only when complete, readable by its owner\n"
    "only (files 0600 in a folder 0700), or by the group too when the application folder\n"
    "is shared with a group (group-writable or set-group-ID: 0640 and 0750).\n"
    "Every cell is the stored value exactly, as analysis tools need it. A spreadsheet takes\n"
    "a cell beginning with =, +, -, @, a tab or a carriage return for a formula and runs\n"
    "it: with --for-spreadsheet such a cell of a text field gets a leading apostrophe, and\n"
    "so does file content whose base64 begins with +.\n"
    "Fields of numbers are never changed (a negative score stays a number); codebook.csv\n"
    "gives each field's type.\n"
    "\n"
    "  --out DIR        the folder to create (default: orvex-export-DATE-TIME here)\n"
    "  --subject NAME   only this participant's rows (letter case ignored); repeatable;\n"
    "                   rows recorded without their episode are left out\n"
    "  --setting NAME   only rows of this scenario (letter case ignored); repeatable\n"
    "                   A name the study does not hold is an error naming those it holds;\n"
    "                   a choice that matches no row says so (\"No rows match ...\"), exits 1\n"
    "                   and writes no folder.\n"
    "  --tidy           also trials.csv (one row per trial: conditions, symptoms, tests,\n"
    "                   beliefs, the posterior given the whole pattern and given the\n"
    "                   tests seen, scores), commits.csv (one row per hypothesis of each\n"
    "                   commit) and events.csv (numeric health, seconds from the start)\n"
    "  --no-pilots      leave out every row of the participants marked as pilots (orvex-lab\n"
    "                   pilot) from every file, tidy ones too; codebook.csv and\n"
    "                   datapackage.json say so, with how many were left out\n"
    "  --for-spreadsheet  an apostrophe before text cells a spreadsheet would run\n"
    "  --db FILE        another database file (default: data/OrvexData.db)\n";

// The promise that nothing is written unless all is sound rests on the order of steps in
// scenarioCommand: findings are printed and an error ends the command before the lock is taken and
// the rows are replaced. Warnings alone do not stop an import.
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
    "data is never touched. No other program may write to the database meanwhile: orvex\n"
    "on it must be closed, whichever folder it runs from.\n";

// Not every run gets through the whole list: checkCommand stops early at a damaged file, at
// missing privileges and at an incomplete copy, and then prints no count of scenarios. Warnings
// alone leave the exit status at 0.
const char* const checkHelp =
    "Usage: orvex-lab check [--db FILE]\n"
    "\n"
    "Checks the database file's pages and trees as the program does at start-up (a damaged\n"
    "or cut-short file, or one the password does not open, is an error and ends the check).\n"
    "On a folder whose orvex.conf names a server: connects, checks the schema version and\n"
    "that the role of orvex.conf has every privilege a station needs (and warns when it may\n"
    "change the tables themselves, and when the server folds names by another Unicode\n"
    "version than this program). On either backend: an error for a database a cut-off\n"
    "copy left incomplete.\n"
    "Runs the scenario check the program runs at start-up for every scenario, and checks\n"
    "the participants' stored term orders and the patient files. Warns of every key text\n"
    "(EventID, StateID) that names more than one episode, such as P1 in trial 105 and P11\n"
    "in trial 5: rows recorded before Subject and Trial were kept beside the keys cannot be\n"
    "told apart by the key. Lists every error and warning; the exit status is 1 when there\n"
    "is an error.\n";

// The header row quoted here is written out a second time in summaryCommand; a column added or
// renamed there must be changed here as well.
const char* const summaryHelp =
    "Usage: orvex-lab summary [--csv] [--subject NAME]... [--setting NAME]... [--db FILE]\n"
    "\n"
    "Per participant and scenario: the trials, how they ended, and the score from the\n"
    "first trial to the last (the score a row holds: after the episode once completed).\n"
    "The database file's own check runs first, as check runs it: a damaged file is reported\n"
    "as an error (exit 1) and no figures are printed.\n"
    "\n"
    "  --csv            the same figures as CSV on standard output: a header row\n"
    "                   Participant,Scenario,Trials,FirstScore,LastScore,Endings, then one\n"
    "                   row per participant and scenario (Endings as \"Time End 1, Dead 1\")\n"
    "  --subject NAME   only this participant (letter case ignored); repeatable\n"
    "  --setting NAME   only this scenario (letter case ignored); repeatable\n"
    "  --db FILE        another database file (default: data/OrvexData.db)\n";

// The command has no option that takes a mark off again; its entry in commands() accepts just the
// name and the database.
const char* const pilotHelp =
    "Usage: orvex-lab pilot --subject NAME [--db FILE]\n"
    "\n"
    "Marks the registered participant NAME (letter case ignored) as a pilot, in the table\n"
    "SubjectPilots. Nothing of theirs is changed: every export holds SubjectPilots.csv, by\n"
    "which an analysis leaves the pilots' rows out, and export --no-pilots leaves them out\n"
    "of every file.\n";

const char* const deleteHelp =
    "Usage: orvex-lab delete --subject NAME [--setting NAME] [--keep-first] [--yes] [--db FILE]\n"
    "\n"
    "Lists the rows of participant NAME (letter case ignored) in every table: registration,\n"
    "pilot mark, term orders, trials with their conditions, events and detail rows. With\n"
    "--yes it removes them, all in one transaction, and prints what it removed. Rows recorded\n"
    "without their participant (before Subject and Trial were kept beside every key) stay.\n"
    "Orvex should be closed meanwhile.\n"
    "\n"
    "  --setting NAME  only the rows of that scenario (one the study holds); the\n"
    "                  registration stays\n"
    "  --keep-first    only the later registrations and term orders of a name stored twice,\n"
    "                  which an upgrade of the database asks to resolve; trials stay\n"
    "  --yes           remove them; without it nothing is changed\n"
    "  --db FILE       another database file (default: the database orvex.conf names)\n";

// The --out option is required here, yet its entry in commands() is the same as the optional one
// of export, so reportCommand has to test for it itself.
const char* const reportHelp =
    "Usage: orvex-lab report --out FILE.pdf [--png DIR] [--subject NAME]... [--setting NAME]...\n"
    "                        [--db FILE]\n"
    "\n"
    "Writes a study report as a PDF file: a first page with the participants, trials, endings\n"
    "and scores per scenario and per participant (the figures of summary), then per scenario\n"
    "the stated belief in the actual disease against its probability given the tests seen at\n"
    "each commit that named it, the calibration of the last diagnosis commits (binned stated\n"
    "belief against the share that named the actual disease, with the Brier score), and the\n"
    "score, the tests ordered and the simulated and real time over the episodes of every\n"
    "participant. Reads the database the folder's orvex.conf names, a file or a server.\n"
    "Needs no display.\n"
    "\n"
    "  --out FILE.pdf   the report to write (replaced whole, never left half-written)\n"
    "  --png DIR        also each figure as a PNG image in DIR (made when missing)\n"
    "  --subject NAME   only this participant's trials (letter case ignored); repeatable\n"
    "  --setting NAME   only trials of this scenario (letter case ignored); repeatable\n"
    "                   A name the study does not hold is an error naming those it holds.\n"
    "  --db FILE        another database file of this study (default: data/OrvexData.db)\n";

// Returns the exit status so that a caller can report and leave in one statement. An empty command
// leaves the name out of both lines: "give a command" prints "orvex-lab: give a command" and then
// "Try 'orvex-lab --help'."; with the command "check" the lines begin "orvex-lab check:" and point
// to "orvex-lab check --help".
int usage(Console& c, const std::string& command, const std::string& problem) {
    c.err << "orvex-lab" << (command.empty() ? "" : " " + command) << ": " << problem << "\n"
          << "Try 'orvex-lab" << (command.empty() ? "" : " " + command) << " --help'.\n";
    return exitUsage;
}

// An empty path means that --db was not given. A given path is made absolute against the current
// directory here, so it names the same file from then on.
fs::path databaseOption(const Arguments& args) {
    return args.has("db") ? fs::absolute(args.value("db")) : fs::path();
}

// Local time to the second, as eight digits, a hyphen and six digits: 14:07:09 ends the text as
// -140709. Two exports started within one second in the same directory get the same default name,
// and the second is then refused, because an export's target must not exist.
std::string stamp() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    // Fills the struct passed in, where plain localtime would hand back a buffer shared by the
    // whole process.
    localtime_r(&t, &local);
    // The text takes 15 characters and the closing null, well within 32; a longer format must
    // still fit, since strftime returns 0 and leaves the array's contents unspecified when it does
    // not.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Writes to the error stream, which keeps standard output free for results such as the CSV of
// summary. The order is the caller's, with errors and warnings mixed as they come, and an empty
// list prints nothing.
void printFindings(Console& c, const std::vector<Finding>& findings) {
    for (const auto& f : findings) c.err << (f.error ? "error: " : "warning: ") << f.text << "\n";
}

// The participants and scenarios chosen, held against the study (lab/names.h); the scenarios
// spelled as it stores them, which the filters compare exactly (participants they fold).
void checkChoice(Study& study, ExportChoice& choice) {
    // Works on the caller's choice in place and must run before that choice is used as a filter. A
    // name that the study does not hold leaves by an exception, which runLab prints.
    withConnection(study.backend(), true, [&](db::Connection& connection) {
        // One snapshot for both lookups, so participants and scenarios are judged against the same
        // moment of the study; the COMMIT below ends it.
        connection.beginSnapshot();
        // Called for its check alone: the result is dropped and choice.subjects keeps the spelling
        // typed, which is enough because the filters fold the case of participants.
        chosenSubjects(connection, choice.subjects);
        // Here the result replaces the names typed. With a scenario stored as Demo, --setting demo
        // leaves Demo in the choice; the typed form would match no row in an exact comparison.
        choice.settings = chosenSettings(connection, choice.settings);
        connection.execute("COMMIT");
    });
}

// The program's own check of the database file, before anything is read from it: a damaged
// file's content says nothing sound. Reports the fault and returns false.
bool passesIntegrityCheck(Console& c, Study& study) {
    // No value means that no fault was found. Callers turn the false returned below into
    // exitFinding and read nothing more from the study.
    auto fault = db::checkIntegrity(study.backend());
    if (!fault) return true;
    // Wrapped as a list of one error so that it is printed with the same "error: " prefix as other
    // findings.
    printFindings(c, {{true, "Error " + fault->codeText() + ": " + fault->what()}});
    c.out << "The database " << study.name()
          << " did not pass its check: 1 error, nothing else checked\n";
    return false;
}

// The choice is checked before exportRecorded is called, so a misspelled name ends the command
// before any output is begun. That check runs in its own transaction, apart from the one the
// tables are read in.
int exportCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "export", "unexpected " + args.positional[0]);
    Study study(folder, databaseOption(args));
    // The default is a relative name, so the folder is made in the directory the command was
    // started from.
    const fs::path target = args.value("out", "orvex-export-" + stamp());
    // Filled by position: subjects, settings, forSpreadsheet, withoutPilots. The last two are both
    // bool, so swapping them here or reordering the struct would still compile and would exchange
    // --for-spreadsheet and --no-pilots.
    ExportChoice choice{args.values("subject"), args.values("setting"), args.has("for-spreadsheet"),
                        args.has("no-pilots")};
    checkChoice(study, choice);
    Progress progress(c.err, c.terminal, c.clock);
    progress.setStride(1024);
    // Who may read the files follows the application folder: sharingOf looks at its root, not at
    // the place the export is written to.
    const auto counts = exportRecorded(study.backend(), target, choice, &progress,
                                       sharingOf(folder.root), args.has("tidy"));
    progress.finish();
    long long rows = 0;
    for (const auto& count : counts) rows += count.rows;
    // The path is shown absolute and without dot steps: --out ./a/../b given in /study prints
    // /study/b. Only the text is worked on, so symbolic links are not resolved.
    c.out << "Exported " << rows << " rows of " << counts.size() << " tables to "
          << fs::absolute(target).lexically_normal().string() << "\n";
    return exitSuccess;
}

// One command with two verbs. Export reads the tables into memory and writes them as files; import
// goes the other way and puts all its checks before the first write to the database.
int scenarioCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    // The count is tested first, so positional[0] is not read when no words were given. The test
    // also refuses a folder name left out and a surplus word.
    if (args.positional.size() != 2 ||
        (args.positional[0] != "export" && args.positional[0] != "import"))
        return usage(c, "scenario", "give export DIR or import DIR");
    const fs::path dir = args.positional[1];
    Study study(folder, databaseOption(args));
    if (args.positional[0] == "export") {
        withConnection(study.backend(), true, [&](db::Connection& connection) {
            connection.beginSnapshot();
            const ScenarioContent content = readScenario(connection);
            // The content is in memory by now, so the transaction ends before any file is written
            // and does not stay open for as long as the disk takes.
            connection.execute("COMMIT");
            // The callback writes into the temporary path it is handed, not into dir; it must not
            // use dir itself, or files of an unfinished export could appear under the final name.
            writeFolder(dir, sharingOf(folder.root),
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
    // Fills content and returns what is wrong with the files. Content is given to the full
    // scenario check only when there is no error among these findings.
    std::vector<Finding> findings = readScenarioFiles(dir, content);
    if (!hasErrors(findings)) {
        // The term orders stored for participants live in the database, not in the imported files,
        // so they are read from the study and checked against the new content before it replaces
        // the old.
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
    // Printed before the decision below, so warnings are shown on a successful import too.
    printFindings(c, findings);
    if (hasErrors(findings)) {
        c.err << "Nothing was written to " << study.name() << ".\n";
        return exitFinding;
    }
    // The program reads the scenario at every start; on the file it must not be running while
    // the scenario changes. A server's stations keep the scenario they loaded.
    std::unique_ptr<db::WriterLock> oneWriter;
    // The pointer is declared outside the condition so that a lock taken here is held until the
    // function returns, past the replacement; inside an inner block it would be released before
    // the first row is written.
    if (!study.onServer()) oneWriter = std::make_unique<db::WriterLock>(study.file);
    withConnection(study.backend(), false,
                   [&](db::Connection& connection) { replaceScenario(connection, content); });
    // Counted from the content read from the files, which is what was handed to replaceScenario;
    // the database is not asked again.
    std::size_t rows = 0;
    for (const auto& t : content.tables) rows += t.rows.size();
    c.out << "Imported " << rows << " rows of " << content.tables.size() << " scenario tables into "
          << study.name() << "\n";
    return exitSuccess;
}

// Gathers findings in three lists: database for the state of the database and the role, the
// scenario check's own, and keys for ambiguous record keys. Reading is done in one snapshot; the
// scenario check runs afterwards on the copies in memory.
int checkCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "check", "unexpected " + args.positional[0]);
    Study study(folder, databaseOption(args));
    if (!passesIntegrityCheck(c, study)) return exitFinding;
    ScenarioContent content;
    std::vector<StoredOrders> orders;
    std::vector<Finding> keys;
    std::vector<Finding> database;
    withConnection(study.backend(), true, [&](db::Connection& connection) {
        // The other results are assigned whole, but this list is appended to; emptying it first
        // keeps findings from being doubled should the callback be run more than once.
        database.clear();
        connection.beginSnapshot();
        if (study.onServer()) {
            // What a station of this folder's role may do: no less than it needs.
            std::vector<db::Value> row;
            // Gives one row: the role's name, whether it is a superuser, and whether it has the
            // privileges of the owner of dataTrial, directly or by inheritance. That one table
            // stands for the ownership of all of them.
            auto who = connection.query(
                "SELECT current_user, (SELECT rolsuper FROM pg_roles WHERE rolname = "
                "current_user), pg_has_role(current_user, (SELECT tableowner FROM pg_tables "
                "WHERE tablename = 'dataTrial' AND schemaname = 'public'), 'USAGE')",
                {});
            who->step(row);
            const std::string role = row[0].text();
            // One error for each missing privilege, so that a single run lists them all instead of
            // stopping at the first.
            for (const auto& missing : missingStationPrivileges(connection, role))
                database.push_back({true, "The role " + role + " lacks " + missing +
                                              ", which a station needs: run orvex-lab server "
                                              "upgrade --station " +
                                              role + " with the owner's role."});
            // A warning and not an error: a role with too much power can still do a station's
            // work, so the check goes on and the exit status is unaffected.
            if (row[1].boolean() || row[2].boolean())
                database.push_back(
                    {false, "The role " + role +
                                " may change the tables themselves (it owns them or is a "
                                "superuser): a station needs only what orvex-lab server "
                                "upgrade grants the stations' role."});
            // The server and this program each fold letter case by their own Unicode version.
            // Where the versions differ, two spellings of a name could be equal to one and
            // different to the other. An empty answer from the server also counts as different and
            // is shown as "(not named)".
            const std::string folding = db::serverCaseFoldUnicodeVersion(connection);
            if (folding != db::caseFoldUnicodeVersion())
                database.push_back(
                    {false, db::otherFoldingMessage(study.name(),
                                                    folding.empty() ? "(not named)" : folding)});
        }
        // Without its privileges nothing further can be read.
        if (hasErrors(database)) {
            // Ends the snapshot on this way out as well. The return leaves just the callback; the
            // command goes on below, prints the errors found and exits with a finding.
            connection.execute("COMMIT");
            return;
        }
        // This error does not stop the reading below, but it makes the command leave before the
        // scenario check, so the findings about content and keys are not shown for an incomplete
        // database.
        if (db::isIncomplete(connection))
            database.push_back({true, db::incompleteMessage(study.name())});
        content = readScenario(connection);
        orders = readStoredOrders(connection);
        keys = checkRecordKeys(connection);
        connection.execute("COMMIT");
    });
    if (study.onServer())
        c.out << "Connected to the " << study.name() << ", schema version "
              << db::currentSchemaVersion << "\n";
    if (hasErrors(database)) {
        printFindings(c, database);
        return exitFinding;
    }
    // Only warnings can be in this list by now, since an error returned above. The order of the
    // report follows: database, scenario, then record keys.
    auto findings = database;
    auto scenario = checkScenario(content, folder.patientsFolder(), orders);
    findings.insert(findings.end(), scenario.begin(), scenario.end());
    findings.insert(findings.end(), keys.begin(), keys.end());
    printFindings(c, findings);
    const auto errors =
        std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
    // A finding is either an error or a warning, so the warnings are the remainder: 7 findings
    // with 2 errors print "2 errors, 5 warnings". The scenarios are counted as rows of
    // tblAppDefault.
    c.out << content.of("tblAppDefault").rows.size() << " scenarios checked: " << errors
          << " errors, " << findings.size() - errors << " warnings\n";
    return errors ? exitFinding : exitSuccess;
}

// The trials are read into memory and grouped there by report::summarize; both forms of output are
// made from the same groups, so their figures agree.
int summaryCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "summary", "unexpected " + args.positional[0]);
    Study study(folder, databaseOption(args));
    // Figures read from a damaged file would pass for the study's.
    if (!passesIntegrityCheck(c, study)) return exitFinding;
    // Only the two lists are given; the flags for spreadsheets and pilots keep their default of
    // false, so the trials of pilots are counted here.
    ExportChoice choice{args.values("subject"), args.values("setting")};
    checkChoice(study, choice);
    std::vector<report::TrialRecord> trials;
    withConnection(study.backend(), true, [&](db::Connection& connection) {
        trials = report::readTrials(connection, {choice.subjects, choice.settings});
    });
    const auto groups = report::summarize(trials);
    // This branch comes before the test for no groups: with no trials a program still gets the
    // header row and no data rows, not a sentence it cannot parse.
    if (args.has("csv")) {
        db::CsvWriter csv(c.out);
        csv.row(std::vector<std::string>{"Participant", "Scenario", "Trials", "FirstScore",
                                         "LastScore", "Endings"});
        for (const auto& g : groups)
            csv.row(std::vector<std::string>{g.subject, g.setting, std::to_string(g.trials),
                                             g.firstScore, g.lastScore,
                                             report::endingsText(g.endings)});
        return exitSuccess;
    }
    if (groups.empty()) {
        c.out << "No trials are recorded.\n";
        return exitSuccess;
    }
    for (const std::string& line : report::alignedLines(report::summaryTable(groups)))
        c.out << line << "\n";
    return exitSuccess;
}

// Needs the choice in two forms: the checked one to read the trials and the typed one to hand to
// the report.
int reportCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "report", "unexpected " + args.positional[0]);
    // Tested before the study is opened, so a forgotten option is reported as a usage error even
    // where the database could not be opened.
    if (args.value("out").empty()) throw UsageError("give --out FILE.pdf, the report to write");
    ExportChoice choice{args.values("subject"), args.values("setting")};
    Study study(folder, databaseOption(args));
    // Must be copied before checkChoice, which overwrites the scenario names with their stored
    // spelling.
    const ExportChoice asGiven = choice;
    checkChoice(study, choice);
    report::StudyRecord record;
    withConnection(study.backend(), true, [&](db::Connection& connection) {
        record = readReportRecord(connection, choice);
    });
    const fs::path out = fs::absolute(args.value("out")).lexically_normal();
    // An empty path stands for "no images wanted"; it is passed on to writeReport and tested again
    // below before the figures are mentioned.
    const fs::path png =
        args.has("png") ? fs::absolute(args.value("png")).lexically_normal() : fs::path();
    // Filled by position: the PDF, the image folder, the study's name, the choice as typed, and
    // whether the application folder is shared with a group.
    const auto outcome = report::writeReport(record, {out,
                                                      png,
                                                      study.name(),
                                                      {asGiven.subjects, asGiven.settings},
                                                      sharingOf(folder.root) == Sharing::group});
    c.out << "Wrote the report of " << record.trials.size() << " trials, " << outcome.pages
          << " pages, to " << out.string() << "\n";
    if (!png.empty())
        c.out << "Wrote " << outcome.images.size() << " figures to " << png.string() << "\n";
    return exitSuccess;
}

// The source is the study of this folder or of --db; the target is whatever the orvex.conf given
// by --to describes. Three ways lead to the copy: a server, a file still to be made, and a file
// already there.
int copyCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "copy", "unexpected " + args.positional[0]);
    const fs::path conf = args.value("to");
    if (conf.empty()) throw UsageError("give --to CONF, the orvex.conf of the target");
    if (!fs::exists(conf)) throw LabError("There is no " + conf.string() + ".");

    Study study(folder, databaseOption(args));
    db::Backend* from = &study.backend();

    std::vector<TableCopy> copies;
    Progress progress(c.err, c.terminal, c.clock);
    // Declared out here so that the lock taken for a file target lasts until the function returns;
    // inside the branch it would be let go before the results are printed. It stays empty for a
    // server.
    std::unique_ptr<db::WriterLock> targetWriter;
    auto config = db::readDatabaseConfig(conf);
    if (config.kind == db::DatabaseConfig::Kind::Server) {
        // Moves the connection settings out of config, which must not be read for them afterwards.
        db::PostgresBackend target(std::move(config.server));
        copies = copyStudy(
            *from, {&target, target.describe(), true, args.has("replace-demo"), {}, &progress});
    } else {
        // Made absolute first because a bare orvex.conf has an empty parent path; made absolute in
        // /lab2 it gives /lab2 as the target's application folder.
        db::AppFolder targetFolder{fs::absolute(conf).parent_path()};
        // From here on the folder's own configFile() is used, not conf. Without this test, --to
        // /lab2/other.conf would have its backend read from one file and its password from
        // another.
        if (conf.filename() != targetFolder.configFile().filename())
            throw LabError(
                "A file target is named by the orvex.conf of its application folder, "
                "not " +
                conf.string() + ".");
        // Taken before the test for the database file and before any change to it, so another
        // program that takes the same lock cannot create or alter the file between that test and
        // the copy.
        targetWriter = std::make_unique<db::WriterLock>(targetFolder.databaseFile());
        const std::string password = db::prepareAppFolder(targetFolder);
        const fs::path file = targetFolder.databaseFile();
        if (!fs::exists(file)) {
            copies = copyStudyToNewFile(*from, file, password, &progress);
        } else {
            db::SqlCipherBackend target(file, password);
            target.setPasswordSource(targetFolder.configFile());
            // An existing file may have been made with an older schema, so it is upgraded before
            // rows in the present layout are copied into it.
            db::bringUpToDate(target, file);
            copies = copyStudy(
                *from, {&target, file.string(), false, args.has("replace-demo"), {}, &progress});
        }
    }
    progress.finish();
    // Reached only when the copy did not throw. Just the first 16 characters of each checksum are
    // printed; cutting them here plays no part in the comparison.
    for (const auto& copy : copies)
        c.out << copy.table << " " << copy.rows << " rows, checksum " << copy.checksum.substr(0, 16)
              << "\n";
    c.out << copies.size() << " tables copied to " << conf.string()
          << "; row counts and checksums agree\n";
    return exitSuccess;
}

// Tables without rows are left out, so a participant with rows in two tables gets two lines.
void printRows(Console& c, const std::vector<db::RowCount>& rows) {
    for (const auto& r : rows)
        if (r.rows > 0) c.out << "  " << r.table << ": " << r.rows << " rows\n";
}

// An empty list gives 0, which deleteCommand reads as "nothing to list or remove".
long long totalRows(const std::vector<db::RowCount>& rows) {
    long long total = 0;
    for (const auto& r : rows) total += r.rows;
    return total;
}

// Running it twice for one participant is no error: the second run says that they were marked
// already and exits with success.
int pilotCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "pilot", "unexpected " + args.positional[0]);
    const std::string name = args.value("subject");
    if (name.empty()) throw UsageError("give --subject NAME");
    Study study(folder, databaseOption(args));
    bool marked = false;
    std::string registered;
    withConnection(study.backend(), false, [&](db::Connection& connection) {
        // Held against registered participants, not merely names that occur in rows; an unknown
        // name throws here, before markPilot is reached. The returned names are not needed.
        chosenSubjects(connection, {name}, Participants::registered);
        // The name as it was registered, for the message: with P1 registered, --subject p1 is
        // answered with P1.
        registered = db::registeredName(connection, name);
        // Returns true for a new mark and false for one already there, which chooses the wording
        // below. The time handed over is UTC, unlike the local time of stamp().
        marked = db::markPilot(connection, name, utcText(std::chrono::system_clock::now()));
    });
    c.out << registered << (marked ? " is marked as a pilot" : " was marked as a pilot already")
          << "; exports list them in SubjectPilots.csv.\n";
    return exitSuccess;
}

// Lists by default and removes only with --yes. Both ways fill the same list of row counts, so the
// preview and the report of a removal are printed by the same code.
int deleteCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) return usage(c, "delete", "unexpected " + args.positional[0]);
    const std::string name = args.value("subject");
    const std::string setting = args.value("setting");
    const bool keepFirst = args.has("keep-first");
    if (name.empty()) throw UsageError("give --subject NAME");
    // The later registrations belong to the participant as a whole, not to a scenario, so the two
    // options are refused together before the study is opened.
    if (keepFirst && !setting.empty()) throw UsageError("--keep-first takes no --setting");
    Study study(folder, databaseOption(args), db::Durability::durable, true);
    std::vector<db::RowCount> rows;
    const bool remove = args.has("yes");
    // The second argument is true for reading, so without --yes the connection is asked for as one
    // that only reads.
    withConnection(study.backend(), !remove, [&](db::Connection& connection) {
        chosenSubjects(connection, {name});
        // Finds the scenario as the study spells it; that form goes to the functions that count or
        // remove rows, while the messages below keep the spelling typed.
        const std::string stored = storedSetting(connection, setting);
        // Four cases from two flags: --keep-first picks later registrations over all rows, and
        // --yes picks the removing function over the counting one. A change to what one of a pair
        // covers must be made in the other too, or the list would no longer show what --yes
        // removes.
        if (keepFirst)
            rows = remove ? db::removeLaterRows(connection, name) : db::laterRows(connection, name);
        else
            rows = remove ? db::removeParticipant(connection, name, stored)
                          : db::participantRows(connection, name, stored);
    });
    // Completes both messages: P1 with the scenario Demo gives "rows of P1 in scenario Demo", or
    // with --keep-first "later registrations of P1".
    const std::string what = std::string(keepFirst ? "later registrations of " : "rows of ") +
                             name + (setting.empty() ? "" : " in scenario " + setting);
    // The participant is known to the study by now, so finding nothing is a plain answer and not
    // an error.
    if (totalRows(rows) == 0) {
        c.out << "There are no " << what << ".\n";
        return exitSuccess;
    }
    c.out << (remove ? "Removed " : "") << totalRows(rows) << " " << what
          << (remove ? ":\n" : ", which --yes removes:\n");
    printRows(c, rows);
    return exitSuccess;
}

// What runLab needs to know of a command: the word that calls it, the text for --help, the options
// the parser accepts, and the function that does the work and returns the exit status. The help
// pointer is not owned and must point to text that outlives the entry, as the string constants do.
struct Command {
    std::string name;
    const char* help;
    std::vector<OptionSpec> options;
    std::function<int(Console&, const db::AppFolder&, const Arguments&)> run;
};

// An option given by name alone takes a value (--out DIR), one with false is a plain flag
// (--tidy), and one with true, true takes a value and may be repeated (--subject NAME). An option
// has to be listed here to be accepted, and the spelling must be the one the command passes to
// has, value or values, since nothing ties the two together at compile time.
std::vector<Command> commands() {
    const OptionSpec db{"db"};
    return {
        {"export",
         exportHelp,
         {{"out"},
          {"subject", true, true},
          {"setting", true, true},
          {"tidy", false},
          {"no-pilots", false},
          {"for-spreadsheet", false},
          db},
         exportCommand},
        {"scenario", scenarioHelp, {db}, scenarioCommand},
        {"check", checkHelp, {db}, checkCommand},
        {"simulate",
         simulateHelp,
         {{"setting"},
          {"participants"},
          {"episodes"},
          {"strategy"},
          {"seed"},
          {"server", false},
          db},
         simulateCommand},
        {"summary",
         summaryHelp,
         {{"csv", false}, {"subject", true, true}, {"setting", true, true}, db},
         summaryCommand},
        {"report",
         reportHelp,
         {{"out"}, {"png"}, {"subject", true, true}, {"setting", true, true}, db},
         reportCommand},
        {"copy", copyHelp, {{"to"}, {"replace-demo", false}, db}, copyCommand},
        {"backup", backupHelp, {{"out"}, db}, backupCommand},
        {"server",
         serverHelp,
         {{"dbname"}, {"owner"}, {"station"}, {"run", false}, {"admin"}},
         serverCommand},
        {"replay",
         replayHelp,
         {{"subject", true, true}, {"setting", true, true}, {"trial", true, true}, db},
         replayCommand},
        {"pilot", pilotHelp, {{"subject"}, db}, pilotCommand},
        {"delete",
         deleteHelp,
         {{"subject"}, {"setting"}, {"keep-first", false}, {"yes", false}, db},
         deleteCommand},
    };
}

}  // namespace

// The general help and version are answered first, without opening a study. The other words go
// through the table, where the first entry of that name decides the result.
int runLab(const std::vector<std::string>& args, const db::AppFolder& folder, Console console) {
    // Must come first, since the lines below read args[0].
    if (args.empty()) return usage(console, "", "give a command");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        console.out << toolHelp;
        return exitSuccess;
    }
    if (args[0] == "--version") {
        console.out << "orvex-lab " << programVersion() << "\n" << db::folderLine(folder) << "\n";
        return exitSuccess;
    }
    // The table is built for this call; the loop keeps it alive until it ends, so the reference to
    // the entry holds while its command runs.
    for (const Command& command : commands()) {
        if (command.name != args[0]) continue;
        std::string problem;
        // Skips the command's own name: for "export --tidy" the parser gets just --tidy. Without a
        // result it has put the reason into problem.
        auto parsed = parseArguments(std::vector<std::string>(args.begin() + 1, args.end()),
                                     command.options, problem);
        if (!parsed) return usage(console, command.name, problem);
        // Answered before the command runs, so help is printed even where the study could not be
        // opened or a required option is absent.
        if (parsed->help) {
            console.out << command.help;
            return exitSuccess;
        }
        try {
            return command.run(console, folder, *parsed);
        } catch (const UsageError& e) {
            // Handlers are tried in order, so this one must stand before the general one, which
            // could otherwise take the exception and return status 1 without the hint to --help.
            return usage(console, command.name, e.what());
        } catch (const std::exception& e) {
            // The last stop for what a command throws, such as a name the study does not hold: one
            // line with the command's name, and status 1.
            console.err << "orvex-lab " << command.name << ": " << e.what() << "\n";
            return exitFinding;
        }
    }
    // Reached when no entry has the word given, since an entry that matches returns from inside
    // the loop.
    return usage(console, "", "unknown command " + args[0]);
}

}  // namespace orvex::lab
