// The application folder: the folder named by ORVEX_HOME, or else the one the build chose (the
// folder of the executable, or the account's data folder for an installed program). It holds
// orvex.conf (the database password), data/OrvexData.db and Patients/.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvex::db {

// Where a program keeps its application folder without ORVEX_HOME. Fixed when the program is
// built, never guessed from whether a folder happens to be writable: root can write /usr/bin.
enum class FolderRule {
    // The folder of the executable: a build tree, or a copy carried to another place whole.
    programFolder,
    // An installed program, whose own folder is no place for data: $XDG_DATA_HOME/orvex, by
    // default ~/.local/share/orvex, given the installation's patient files on its first start.
    userDataFolder,
};

// The rule of the running executable; each program file is linked with the one its build chose.
FolderRule builtFolderRule();

// What the location depends on; AppFolder::locate(argv0, rule) reads it from the process.
struct FolderSources {
    std::string orvexHome;             // ORVEX_HOME
    std::string xdgDataHome;           // XDG_DATA_HOME
    std::string home;                  // HOME, else the account's home folder
    std::filesystem::path executable;  // the running program file, links resolved
};

struct AlreadyRunning : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One writer per database file: two programs writing one file would pick the same trial numbers
// for one participant, and a scenario replaced under a running program would no longer be the
// one its trials record. Every writer (the program, and each command of orvex-lab that writes)
// takes the system's advisory lock on the lock file beside the database (OrvexData.db.lock
// beside OrvexData.db), whichever application folder or --db names the file: the path is
// resolved first, so a link or another spelling of it meets the same lock. The database file
// itself is never locked this way; its locks are the engine's. The lock goes with the process
// that holds it, however that process ends; the file keeps the holder's process id and name for
// the message a second writer shows. Throws AlreadyRunning, with a message for the moderator
// naming the file and the process that holds it.
class WriterLock {
public:
    explicit WriterLock(const std::filesystem::path& databaseFile);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // The lock file of a database file: the resolved path with ".lock" added.
    static std::filesystem::path lockFileOf(const std::filesystem::path& databaseFile);

private:
    int fd_ = -1;
};

struct AppFolder {
    std::filesystem::path root;
    // An installed program's read-only content (share/orvex beside the bin folder of the
    // executable), where a new folder's patient files come from. Empty for programFolder.
    std::filesystem::path installedContent{};

    std::filesystem::path databaseFile() const { return root / "data" / "OrvexData.db"; }
    std::filesystem::path configFile() const { return root / "orvex.conf"; }
    std::filesystem::path patientsFolder() const { return root / "Patients"; }
    std::filesystem::path lockFile() const { return WriterLock::lockFileOf(databaseFile()); }

    // ORVEX_HOME when set (a relative one taken from the working folder); otherwise the folder
    // of the executable (programFolder), or $XDG_DATA_HOME/orvex when XDG_DATA_HOME is an
    // absolute path and ~/.local/share/orvex when it is not (userDataFolder). Nothing is
    // created. Throws std::runtime_error when userDataFolder finds no home folder at all.
    static AppFolder locate(const char* argv0, FolderRule rule);
    static AppFolder locate(FolderRule rule, const FolderSources& sources);
};

// The file a patient's Picture or Intro names in `patientsFolder`; empty for anything but a plain
// file name, so that the scenario cannot reach files elsewhere (orvex.conf, with the database
// password, lies one folder up).
std::filesystem::path patientFileIn(const std::filesystem::path& patientsFolder,
                                    const std::string& name);

// Everything start-up needs of the folder before the first use of the database; returns the
// database password.
// - A first start (neither orvex.conf nor a database) writes orvex.conf with a fresh random
//   password, readable by its owner only, and creates the database with the schema and the demo
//   content. Each file appears complete or not at all; when two programs start at once on an
//   empty folder, both end up with the same two files.
// - orvex.conf is never written while a database exists: without it the file cannot be opened,
//   so that is reported, naming the file.
// - A database missing beside an existing orvex.conf is not replaced: the first use of it
//   reports the path it looked for.
// An existing database then gets the upgrade steps it lacks through bringUpToDate.
// Throws std::runtime_error with a message for the moderator naming the file at fault.
std::string prepareAppFolder(const AppFolder& folder);

// A random password of letters and digits from the system's entropy source.
std::string freshPassword(std::size_t length = 10);

// The settings of section [database] of an orvex.conf, keys in lower case; a leading byte-order
// mark, blank lines and comments are skipped. Nothing when the file cannot be read. Throws
// std::runtime_error (refuseSecretReadableByAll) for a file whose password every account of the
// computer may read.
std::optional<std::map<std::string, std::string>> readDatabaseSection(
    const std::filesystem::path& file);

// A password kept where every account may read it is no secret: a file holding one (a non-empty
// `password`) with the read right for others is refused, with a message naming the file and
// `chmod o-r`. The owner's and the group's rights are the lab's choice (0640 for a shared folder).
void refuseSecretReadableByAll(const std::filesystem::path& file,
                               const std::map<std::string, std::string>& values);

// The schema and the demo content, as SQL scripts.
const std::string& schemaScript();
const std::string& demoContentScript();

}  // namespace orvex::db
