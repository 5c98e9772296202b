#include "database/app_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/convert.h"
#include "database/sqlcipher_backend.h"

namespace orvex::db {

AppFolder AppFolder::locate(const char* argv0) {
    if (const char* home = std::getenv("ORVEX_HOME"); home && *home)
        return {std::filesystem::absolute(home)};
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(argv0 ? argv0 : ".");
    return {self.parent_path()};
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

std::string readPassword(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("Cannot read " + file.string());
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string text = trimmed(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        if (text.front() == '[' && text.back() == ']') {
            section = lowerCase(trimmed(text.substr(1, text.size() - 2)));
            continue;
        }
        auto equals = text.find('=');
        if (section == "database" && equals != std::string::npos &&
            lowerCase(trimmed(text.substr(0, equals))) == "password") {
            std::string password = trimmed(text.substr(equals + 1));
            if (!password.empty()) return password;
        }
    }
    throw std::runtime_error("No password in section [database] of " + file.string());
}

void writeNewConfig(const std::filesystem::path& file) {
    std::string text = "# Orvex settings. The password protects the experiment database; keep this\n"
                       "# file readable by the owner only.\n"
                       "[database]\npassword = " + freshPassword() + "\n";
    // Created with owner-only permissions from the start; never replaces an existing file.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) throw std::runtime_error("Cannot write " + file.string());
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok) {
        std::filesystem::remove(file);
        throw std::runtime_error("Cannot write " + file.string());
    }
}

}  // namespace

std::string databasePassword(const AppFolder& folder) {
    auto file = folder.configFile();
    if (!std::filesystem::exists(file)) writeNewConfig(file);
    return readPassword(file);
}

bool ensureDatabase(const AppFolder& folder, const std::string& password) {
    auto file = folder.databaseFile();
    if (std::filesystem::exists(file)) return false;
    SqlCipherBackend::create(file, password, schemaScript() + "\n" + demoContentScript());
    return true;
}

}  // namespace orvex::db
