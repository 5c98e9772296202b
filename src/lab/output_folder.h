// A folder of output files that appears complete or not at all: the files are written into a
// temporary folder beside the target, which is renamed into place once every file is closed.
#pragma once

#include <filesystem>
#include <functional>

namespace orvex::lab {

// Throws LabError when `target` exists already (nothing of it is replaced) or when writing fails;
// the temporary folder is removed on every way out but success.
void writeFolder(const std::filesystem::path& target,
                 const std::function<void(const std::filesystem::path& temporary)>& write);

}  // namespace orvex::lab
