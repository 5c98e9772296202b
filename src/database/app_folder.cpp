#include "database/app_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "core/convert.h"
#include "database/file_install.h"
#include "database/sqlcipher_backend.h"

namespace orvex::db {

std::filesystem::path patientFileIn(const std::filesystem::path& patientsFolder,
                                    const std::string& name) {
    const std::filesystem::path path(name);
    const bool plain = !name.empty() && path == path.filename() && name != "." && name != ".." &&
                       name.find('\\') == std::string::npos;
    return plain ? patientsFolder / path : std::filesystem::path();
}

AppFolder AppFolder::locate(FolderRule rule, const FolderSources& sources) {
    if (rule == FolderRule::programFolder) {
        if (!sources.orvexHome.empty()) return {std::filesystem::absolute(sources.orvexHome), {}};
        return {sources.executable.parent_path(), {}};
    }
    // A lab's shared folder named by ORVEX_HOME starts with the installation's patient files
    // as well.
    const auto installation = sources.executable.parent_path().parent_path();
    const auto content = (installation / "share" / "orvex").lexically_normal();
    if (!sources.orvexHome.empty()) return {std::filesystem::absolute(sources.orvexHome), content};
    // The data folder convention takes only absolute paths; a relative one is ignored.
    std::filesystem::path data = sources.xdgDataHome;
    if (!data.is_absolute()) {
        const std::filesystem::path home = sources.home;
        if (!home.is_absolute())
            throw std::runtime_error(
                "Orvex finds no folder for its data: neither HOME nor XDG_DATA_HOME names one. "
                "Set ORVEX_HOME to the folder it should use.");
        data = home / ".local" / "share";
    }
    return {(data / "orvex").lexically_normal(), content};
}

AppFolder AppFolder::locate(const char* argv0, FolderRule rule) {
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    FolderSources sources{variable("ORVEX_HOME"), variable("XDG_DATA_HOME"), variable("HOME"), {}};
    if (!std::filesystem::path(sources.home).is_absolute()) {
        // A session without HOME (a service, some sudo set-ups): the account's own entry.
        if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir)
            sources.home = account->pw_dir;
    }
    std::error_code error;
    sources.executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) sources.executable = std::filesystem::absolute(argv0 ? argv0 : ".");
    return locate(rule, sources);
}

std::string freshPassword(std::size_t length) {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string password;
    for (std::size_t i = 0; i < length; ++i) password += alphabet[pick(device)];
    return password;
}

namespace {

std::string systemError() { return std::strerror(errno); }

bool locksUnsupported(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

std::string readPassword(const std::filesystem::path& file) {
    auto values = readDatabaseSection(file);
    if (!values) throw std::runtime_error("Cannot read " + file.string() + ": " + systemError());
    auto password = values->find("password");
    if (password == values->end() || password->second.empty())
        throw std::runtime_error("No password in section [database] of " + file.string());
    return password->second;
}

}  // namespace

std::optional<std::map<std::string, std::string>> readDatabaseSection(
    const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::map<std::string, std::string> values;
    std::string line, section;
    bool first = true;
    while (std::getline(in, line)) {
        // Some editors save a byte-order mark at the start of the file; it is no text.
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string text = trimmed(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        if (text.front() == '[' && text.back() == ']') {
            section = lowerCase(trimmed(text.substr(1, text.size() - 2)));
            continue;
        }
        auto equals = text.find('=');
        if (section != "database" || equals == std::string::npos) continue;
        // The first value given to a key holds, as a later empty one does not clear it.
        std::string& value = values[lowerCase(trimmed(text.substr(0, equals)))];
        if (value.empty()) value = trimmed(text.substr(equals + 1));
    }
    if (in.bad()) return std::nullopt;
    refuseSecretReadableByAll(file, values);
    return values;
}

void refuseSecretReadableByAll(const std::filesystem::path& file,
                               const std::map<std::string, std::string>& values) {
    auto password = values.find("password");
    if (password == values.end() || password->second.empty()) return;
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || (status.st_mode & S_IROTH) == 0) return;
    throw std::runtime_error(
        file.string() +
        " holds a database password and every account on this computer may read it. Take "
        "that right away (chmod o-r " +
        file.string() +
        ") and start again; the owner, and a lab's group where it shares the folder, keep it.");
}

namespace {

// Written under a name of this process and moved into place only when complete; a program that
// started at the same moment and got there first keeps its file.
void writeNewConfig(const std::filesystem::path& file) {
    std::string text =
        "# Orvex settings. The password protects the experiment database; keep this\n"
        "# file readable by the owner only.\n"
        "[database]\npassword = " +
        freshPassword() + "\n";
    auto temporary = privateTemporaryName(file);
    // Owner-only permissions from the start.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) throw std::runtime_error("Cannot write " + file.string() + ": " + systemError());
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    std::string error = ok ? "" : systemError();
    ::close(fd);
    if (!ok) {
        std::filesystem::remove(temporary);
        throw std::runtime_error("Cannot write " + file.string() + ": " + error);
    }
    try {
        installFile(temporary, file);
    } catch (const std::filesystem::filesystem_error& e) {
        throw std::runtime_error("Cannot write " + file.string() + ": " + e.code().message());
    }
}

// Held while start-up decides what the folder lacks and creates it, so that two programs
// starting at once on a new folder make one set of files, not two halves.
class SetupLock {
public:
    explicit SetupLock(const std::filesystem::path& root) {
        fd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        // Without the lock (a folder that cannot be opened, a file system without locks) each
        // file is still made atomically by itself.
    }
    ~SetupLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

}  // namespace

std::filesystem::path WriterLock::lockFileOf(const std::filesystem::path& databaseFile) {
    std::error_code ignored;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(databaseFile, ignored);
    if (resolved.empty()) resolved = std::filesystem::absolute(databaseFile);
    resolved += ".lock";
    return resolved;
}

namespace {

// The name the system gives a running process ("orvex", "orvex-lab"), or nothing.
std::string processName(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

WriterLock::WriterLock(const std::filesystem::path& databaseFile) {
    const auto file = lockFileOf(databaseFile);
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd_ < 0) fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("Cannot open " + file.string() + ": " + systemError());
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        if (locksUnsupported(error)) return;  // nothing to enforce it with on this file system
        std::string holder;
        char buffer[32] = {};
        if (::pread(fd_, buffer, sizeof buffer - 1, 0) > 0)
            for (const char* c = buffer; *c >= '0' && *c <= '9'; ++c) holder += *c;
        ::close(fd_);
        fd_ = -1;
        if (error != EWOULDBLOCK)
            throw std::runtime_error("Cannot lock " + file.string() + ": " + std::strerror(error));
        std::string who = "another program";
        if (!holder.empty()) {
            const std::string name = processName(holder);
            who = "process " + holder + (name.empty() ? "" : " (" + name + ")");
        }
        throw AlreadyRunning("The database file " +
                             std::filesystem::absolute(databaseFile).lexically_normal().string() +
                             " is in use by " + who +
                             ".\nOnly one program may write to a database file at a time; close "
                             "that one first.");
    }
    // Who holds it, for the message a second writer shows.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, pid.data(), pid.size(), 0);
}

WriterLock::~WriterLock() {
    if (fd_ >= 0) ::close(fd_);
}

std::string prepareAppFolder(const AppFolder& folder) {
    SetupLock setup(folder.root);
    const auto config = folder.configFile();
    const auto database = folder.databaseFile();
    if (!std::filesystem::exists(config)) {
        if (std::filesystem::exists(database))
            throw std::runtime_error(
                config.string() + " is missing. It holds the password of the experiment database " +
                database.string() +
                ", which cannot be opened without it: put that orvex.conf back. "
                "No new password is written while a database exists.");
        // Before orvex.conf is written: a password without its database would be taken for a
        // lost database at the next start.
        std::error_code unmade;  // a folder that cannot be made is named just below
        std::filesystem::create_directories(database.parent_path(), unmade);
        const std::string refused = cannotMakeFileText(database);
        if (!refused.empty()) throw std::runtime_error("Orvex " + refused);
        writeNewConfig(config);
        std::string password = readPassword(config);
        if (!std::filesystem::exists(database))
            SqlCipherBackend::create(database, password,
                                     schemaScript() + "\n" + demoContentScript());
        return password;
    }
    return readPassword(config);
}

}  // namespace orvex::db
