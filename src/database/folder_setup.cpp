/*
 * Gets the application folder ready to start in and words the messages that tell the moderator
 * where it is. provideAppFolder first makes sure the folder exists and can be written, then
 * decides whether this is a first start, and only then copies the installed patient files. The
 * copy is built under a private name and renamed at the end. Failures that the code detects or
 * catches become runtime errors with text for the moderator.
 */
#include "database/folder_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "database/file_install.h"

namespace orvex::db {

namespace fs = std::filesystem;

namespace {

// Begins with a space because it is appended straight after the full stop of each message.
const char* const remedy =
    " Orvex keeps its settings and the experiment database there: give this account the right "
    "to write that folder, or set ORVEX_HOME to a folder it can write.";

void makeWritableFolder(const fs::path& root) {
    std::error_code error;
    // A folder that already exists is no error here, so later starts pass through as well.
    fs::create_directories(root, error);
    if (error)
        throw std::runtime_error("Orvex cannot create its application folder " + root.string() +
                                 ": " + error.message() + "." + remedy);
    if (!fs::is_directory(root))
        throw std::runtime_error("The application folder " + root.string() +
                                 " is a file, not a folder." + remedy);
    if (::access(root.c_str(), W_OK | X_OK) != 0)
        throw std::runtime_error("Orvex cannot write to its application folder " + root.string() +
                                 ": " + std::strerror(errno) + "." + remedy);
}

// Written data reaches the disk before the copy is moved into place, so that a power loss
// leaves either no Patients/ or a complete one.
void syncToDisk(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fs::filesystem_error("cannot open", path, {errno, std::generic_category()});
    int result = ::fsync(fd);
    // close may overwrite errno, so the cause of a failed fsync is kept first.
    int error = errno;
    ::close(fd);
    if (result != 0)
        throw fs::filesystem_error("cannot sync", path, {error, std::generic_category()});
}

void copyInstalledPatients(const AppFolder& folder) {
    const fs::path source = folder.installedContent / "Patients";
    const fs::path target = folder.patientsFolder();
    if (!fs::is_directory(source))
        throw std::runtime_error(
            "The patient files of this installation are missing: there is no "
            "folder " +
            source.string() +
            ". Install Orvex again, or set ORVEX_HOME to an application "
            "folder that holds its Patients/.");
    // The private name lies beside the target, so the rename below stays in the same parent
    // folder, and two programs starting together do not write into each other's copy.
    const fs::path temporary = privateTemporaryName(target);
    try {
        fs::create_directory(temporary);
        for (const auto& entry : fs::directory_iterator(source)) {
            // Only regular files directly in the source are copied; subfolders are skipped.
            if (!entry.is_regular_file()) continue;
            const fs::path copy = temporary / entry.path().filename();
            fs::copy_file(entry.path(), copy);
            syncToDisk(copy);
        }
        // Syncing the files does not cover their names, so the folder that lists them is synced
        // too, before the rename makes it visible.
        syncToDisk(temporary);
        std::error_code moved;
        fs::rename(temporary, target, moved);
        // A program started at the same moment may have put its complete copy there first.
        if (moved && !fs::is_directory(target))
            throw fs::filesystem_error("cannot move", temporary, target, moved);
        // The rename failed but the target is a folder, so that one is kept and this program's
        // copy is dropped.
        if (moved) fs::remove_all(temporary);
        // The rename is an entry in the parent folder and lasts through a power loss only once
        // that is synced.
        syncToDisk(folder.root);
    } catch (const fs::filesystem_error& e) {
        // Cleaning up with an error code leaves the original exception as the one reported.
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        throw std::runtime_error("Cannot copy the patient files of this installation from " +
                                 source.string() + " to " + target.string() + ": " +
                                 e.code().message() + ".");
    }
}

}  // namespace

bool provideAppFolder(const AppFolder& folder) {
    makeWritableFolder(folder.root);
    // Either file alone makes the folder an existing one: with a database but no orvex.conf the
    // result is false and nothing is copied. With only Patients/ present it is true, yet the
    // patient files stay untouched.
    const bool firstStart = !fs::exists(folder.configFile()) && !fs::exists(folder.databaseFile());
    if (firstStart && !folder.installedContent.empty() && !fs::exists(folder.patientsFolder()))
        copyInstalledPatients(folder);
    return firstStart;
}

std::string firstStartMessage(const AppFolder& folder) {
    std::string message = "Orvex has set up its application folder\n" + folder.root.string() +
                          "\n\nIt holds orvex.conf with the password of the experiment database "
                          "(readable by this account only), the database data/OrvexData.db with "
                          "the demo scenarios";
    // Looks at the disk, since a first start without installed content may have no Patients/.
    message += fs::is_directory(folder.patientsFolder())
                   ? ", and the patients' descriptions and pictures in Patients/."
                   : ".";
    message +=
        " orvex-lab works on the same folder.\n\nTo use another folder, set ORVEX_HOME before "
        "Orvex starts.";
    return message;
}

std::string folderLine(const AppFolder& folder) {
    return "Application folder: " + folder.root.string();
}

}  // namespace orvex::db
