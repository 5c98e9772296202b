// A folder of output files that appears complete or not at all: the files are written into a
// temporary folder beside the target, which is renamed into place once every file is closed.
#pragma once

#include <filesystem>
#include <functional>

namespace orvex::lab {

// Who may read what the tool writes. The records hold personal data (age, gender, major, free
// text), so by default only the owner: files 0600 in folders 0700. A lab that shares its
// application folder with a group (the folder is group-writable or set-group-ID) shares the
// exports with that group too: 0640 and 0750. Nobody else ever may.
enum class Sharing { owner, group };
Sharing sharingOf(const std::filesystem::path& appFolder);

// Throws LabError when `target` exists already (nothing of it is replaced) or when writing fails;
// the temporary folder is removed on every way out but success. The folder is made with the
// rights `sharing` gives from the start, and every file and folder in it has them when it appears.
void writeFolder(const std::filesystem::path& target, Sharing sharing,
                 const std::function<void(const std::filesystem::path& temporary)>& write);

}  // namespace orvex::lab
