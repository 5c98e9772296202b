/*
 * Builds a folder under a hidden temporary name, sets the rights of everything in it, and renames
 * it as the last step. The sharing choice comes from the mode of the application folder and is
 * applied once before the callback writes and again to what it wrote.
 */
#include "lab/output_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "lab/study.h"

namespace orvex::lab {

namespace fs = std::filesystem;

Sharing sharingOf(const fs::path& appFolder) {
    struct stat status {};
    if (::stat(appFolder.c_str(), &status) != 0) return Sharing::owner;
    // Group read alone is not enough: 0750 gives owner, while 0770 and 2750 give group.
    return (status.st_mode & (S_IWGRP | S_ISGID)) != 0 ? Sharing::group : Sharing::owner;
}

namespace {

void setRights(const fs::path& path, bool folder, Sharing sharing) {
    const fs::perms owner =
        folder ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms group =
        folder ? fs::perms::group_read | fs::perms::group_exec : fs::perms::group_read;
    std::error_code error;
    // Replaces the whole mode, whatever the umask or the callback left: a 0644 file becomes 0600
    // for owner, 0640 for group.
    fs::permissions(path, sharing == Sharing::group ? owner | group : owner, error);
    if (error) throw LabError("Cannot set the rights of " + path.string() + ": " + error.message());
}

}  // namespace

void writeFolder(const fs::path& target, Sharing sharing,
                 const std::function<void(const fs::path&)>& write) {
    const fs::path absolute = fs::absolute(target).lexically_normal();
    const fs::path parent = absolute.parent_path();
    std::error_code error;
    if (fs::exists(absolute, error))
        throw LabError(absolute.string() + " exists already; name a folder that does not.");
    if (!fs::is_directory(parent, error))
        throw LabError("There is no folder " + parent.string() + " to write " +
                       absolute.filename().string() + " into.");
    // Staying in the same parent lets the rename move the folder without copying; the process id
    // keeps concurrent runs apart.
    const fs::path temporary =
        parent / ("." + absolute.filename().string() + ".partial-" + std::to_string(::getpid()));
    fs::remove_all(temporary, error);
    struct Discard {
        fs::path path;
        bool keep = false;
        // Also runs when the callback throws; removal errors are dropped because throwing during
        // unwinding would end the program.
        ~Discard() {
            std::error_code ignored;
            if (!keep) fs::remove_all(path, ignored);
        }
    } discard{temporary};
    if (!fs::create_directory(temporary, error))
        throw LabError("Cannot create " + temporary.string() + ": " + error.message());
    setRights(temporary, true, sharing);  // before the first file is in it
    write(temporary);
    for (const auto& entry : fs::recursive_directory_iterator(temporary))
        setRights(entry.path(), entry.is_directory(), sharing);
    // Checked again because a rename can replace an empty folder created during the write.
    if (fs::exists(absolute, error))
        throw LabError(absolute.string() + " appeared while writing; nothing was replaced.");
    fs::rename(temporary, absolute, error);
    if (error)
        throw LabError("Cannot rename " + temporary.string() + " to " + absolute.string() + ": " +
                       error.message());
    discard.keep = true;
}

}  // namespace orvex::lab
