// The private runtime folder Qt asks the session for.
#pragma once

#include <filesystem>

namespace orvex::desktop {

// When XDG_RUNTIME_DIR is unset or empty, points it at "runtime-<uid>" in `base` (the temporary
// folder unless given), created for this user alone (mode 0700). Returns whether the variable
// names a folder afterwards; a folder of that name owned by someone else is left alone.
bool provideRuntimeFolder(
    const std::filesystem::path& base = std::filesystem::temp_directory_path());

}  // namespace orvex::desktop
