/*
 * Puts a finished file under its final name without overwriting one that is already there. A
 * caller writes to the name from privateTemporaryName, then hands both names to installFile, which
 * moves the file and syncs its folder. cannotMakeFileText stands apart and explains in advance why
 * a folder would refuse the file.
 */
#include "database/file_install.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace orvex::db {

std::filesystem::path privateTemporaryName(const std::filesystem::path& file) {
    std::random_device device;
    auto name = file;
    // += appends to the last path component without a separator, so orvex.conf may become
    // orvex.conf.4711-123.partial in the same folder. Staying there keeps the later move within
    // one file system.
    name += "." + std::to_string(::getpid()) + "-" + std::to_string(device()) + ".partial";
    return name;
}

std::string cannotMakeFileText(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    // Making an entry in a folder takes both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return {};
    // Saved at once, since the string building below may change errno.
    const int cause = errno;
    return "cannot make the file " + file.string() + ": the folder " + folder.string() +
           (cause == ENOENT
                ? std::string(" does not exist")
                : " is read-only for this account (" + std::string(std::strerror(cause)) + ")") +
           ". Give this account the right to write that folder (chmod u+w, or ask the "
           "administrator who installed it), or set ORVEX_HOME to a folder it can write.";
}

namespace {

// 0 when moved, EEXIST when the place was taken, another errno otherwise.
int moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These errors mean that the flag is not supported; others, EEXIST among them, are the answer
    // itself.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without the no-replace move: a hard link fails just the same way when the
    // name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

void syncFolder(const std::filesystem::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool installFile(const std::filesystem::path& temporary, const std::filesystem::path& file) {
    int error = moveWithoutReplacing(temporary, file);
    if (error != 0) {
        std::error_code ignored;
        // Takes an error code so that a failed removal cannot hide the error of the move.
        std::filesystem::remove(temporary, ignored);
        if (error == EEXIST) return false;
        throw std::filesystem::filesystem_error("cannot put the new file in place", temporary, file,
                                                std::error_code(error, std::generic_category()));
    }
    syncFolder(file.parent_path());
    return true;
}

}  // namespace orvex::db
