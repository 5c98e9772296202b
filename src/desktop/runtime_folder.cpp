#include "desktop/runtime_folder.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvex::desktop {

// Without a login session (a plain terminal, a lab account started over ssh) the variable is
// unset, and Qt then prints "QStandardPaths: XDG_RUNTIME_DIR not set" at every start before it
// falls back to a folder of its own in the temporary folder. The participant's terminal should
// show nothing, so the program gives Qt a folder of the same kind, private to the user as the
// runtime-folder convention requires, before QApplication looks for it.
bool provideRuntimeFolder(const std::filesystem::path& base) {
#if defined(Q_OS_UNIX)
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return true;
    const uid_t user = getuid();
    const std::filesystem::path folder = base / ("runtime-" + std::to_string(user));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // Never a link, and never a folder another user could read or has made.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user)
        return false;
    if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) return false;
    return setenv("XDG_RUNTIME_DIR", folder.c_str(), 1) == 0;
#else
    (void)base;
    return true;
#endif
}

}  // namespace orvex::desktop
