#include "lab/output_folder.h"

#include <unistd.h>

#include "lab/study.h"

namespace orvex::lab {

namespace fs = std::filesystem;

void writeFolder(const fs::path& target, const std::function<void(const fs::path&)>& write) {
    const fs::path absolute = fs::absolute(target).lexically_normal();
    const fs::path parent = absolute.parent_path();
    std::error_code error;
    if (fs::exists(absolute, error))
        throw LabError(absolute.string() + " exists already; name a folder that does not.");
    if (!fs::is_directory(parent, error))
        throw LabError("There is no folder " + parent.string() + " to write " +
                       absolute.filename().string() + " into.");
    const fs::path temporary =
        parent / ("." + absolute.filename().string() + ".partial-" + std::to_string(::getpid()));
    fs::remove_all(temporary, error);
    struct Discard {
        fs::path path;
        bool keep = false;
        ~Discard() {
            std::error_code ignored;
            if (!keep) fs::remove_all(path, ignored);
        }
    } discard{temporary};
    if (!fs::create_directory(temporary, error))
        throw LabError("Cannot create " + temporary.string() + ": " + error.message());
    write(temporary);
    if (fs::exists(absolute, error))
        throw LabError(absolute.string() + " appeared while writing; nothing was replaced.");
    fs::rename(temporary, absolute, error);
    if (error)
        throw LabError("Cannot rename " + temporary.string() + " to " + absolute.string() + ": " +
                       error.message());
    discard.keep = true;
}

}  // namespace orvex::lab
