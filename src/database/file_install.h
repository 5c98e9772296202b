// Files that appear complete or not at all: written under a name of their own process, then
// moved into place only if no other process has put one there first.
#pragma once

#include <filesystem>
#include <string>

namespace orvex::db {

// A name beside `file` that no other process uses: "<file>.<pid>-<random>.partial".
std::filesystem::path privateTemporaryName(const std::filesystem::path& file);

// Empty when this account may make `file` in its folder; otherwise why it may not and what to do,
// naming the file, the folder and the system's cause ("Permission denied").
std::string cannotMakeFileText(const std::filesystem::path& file);

// Moves `temporary` to `file` unless `file` exists, and makes the move durable. Returns false
// when another process got there first; `temporary` is removed either way. Throws
// std::filesystem::filesystem_error for any other failure.
bool installFile(const std::filesystem::path& temporary, const std::filesystem::path& file);

}  // namespace orvex::db
