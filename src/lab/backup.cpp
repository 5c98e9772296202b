/*
 * Writes a study as a new application folder with its own password. backupCommand checks the
 * arguments, opens the source, and hands writeFolder a callback that fills a temporary folder:
 * first the configuration, then the database, then the patient files. The table list is printed
 * only after writeFolder has returned, so a failure that throws prints no checksums.
 */
#include "lab/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lab/copy.h"
#include "lab/output_folder.h"
#include "lab/study.h"

namespace orvex::lab {

namespace fs = std::filesystem;

const char* const backupHelp =
    "Usage: orvex-lab backup --out DIR [--db FILE]\n"
    "\n"
    "Writes the study, from its file or from the server its orvex.conf names, as a new\n"
    "application folder DIR: DIR/data/OrvexData.db under a fresh password in DIR/orvex.conf\n"
    "(readable by its owner only) and the patient files in DIR/Patients. Prints the row count\n"
    "and the SHA-256 of every table, read in one snapshot and compared with the copy. DIR\n"
    "appears only when complete. orvex and orvex-lab open it as any folder (ORVEX_HOME=DIR);\n"
    "orvex-lab copy --to CONF run on it puts the study back. A server's own backups are\n"
    "pg_dump's.\n"
    "\n"
    "  --out DIR   the folder to create\n"
    "  --db FILE   another database file of this study (default: data/OrvexData.db)\n";

namespace {

// The new folder's orvex.conf, owner-only from the start.
void writeConfig(const fs::path& file, const std::string& password) {
    const std::string text =
        "# Orvex settings. The password protects the experiment database; keep this\n"
        "# file readable by the owner only.\n"
        "[database]\npassword = " +
        password + "\n";
    // O_EXCL refuses a file that already exists. Giving the mode at creation leaves no moment in
    // which group or others could read the password, as a later chmod would.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) throw LabError("Cannot write " + file.string() + ": " + std::strerror(errno));
    // A short write counts as a failure too: 50 of 80 bytes is no error to the system, but the
    // file would be cut off.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // fsync stands first in the condition so that it runs even after a failed write, and the throw
    // waits until the descriptor is closed.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok) throw LabError("Cannot write " + file.string() + ".");
}

}  // namespace

int backupCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) throw UsageError("unexpected " + args.positional[0]);
    const fs::path out = args.value("out");
    if (out.empty()) throw UsageError("give --out DIR, the folder to create");
    Study study(folder, args.has("db") ? fs::absolute(args.value("db")) : fs::path());
    std::vector<TableCopy> copies;
    // Progress goes to err, which keeps it apart from the table lines and the closing line on out.
    Progress progress(c.err, c.terminal, c.clock);
    // A backup holds its own password, so only its owner may read it.
    writeFolder(out, Sharing::owner, [&](const fs::path& temporary) {
        const db::AppFolder target{temporary};
        const std::string password = db::freshPassword();
        writeConfig(target.configFile(), password);
        fs::create_directories(target.databaseFile().parent_path());
        // The database gets the same password as the configuration just written. The result goes
        // to a variable outside the callback because the listing needs it afterwards.
        copies = copyStudyToNewFile(study.backend(), target.databaseFile(), password, &progress);
        std::error_code error;
        // A study without a patients folder gets an empty one. Both calls report through `error`,
        // so one check below covers them.
        if (fs::is_directory(folder.patientsFolder()))
            fs::copy(folder.patientsFolder(), target.patientsFolder(), fs::copy_options::recursive,
                     error);
        else
            fs::create_directory(target.patientsFolder(), error);
        if (error)
            throw LabError("Cannot copy " + folder.patientsFolder().string() + ": " +
                           error.message());
    });
    progress.finish();
    for (const auto& copy : copies)
        c.out << copy.table << " " << copy.rows << " rows, SHA-256 " << copy.checksum << "\n";
    c.out << "Backed up " << copies.size() << " tables of " << study.name() << " to "
          << fs::absolute(out).lexically_normal().string() << "\n";
    return exitSuccess;
}

}  // namespace orvex::lab
