// The application folder: the folder of the executable, or the one named by ORVEX_HOME. It holds
// orvex.conf (the database password), data/OrvexData.db and Patients/.
#pragma once

#include <filesystem>
#include <string>

namespace orvex::db {

struct AppFolder {
    std::filesystem::path root;

    std::filesystem::path databaseFile() const { return root / "data" / "OrvexData.db"; }
    std::filesystem::path configFile() const { return root / "orvex.conf"; }
    std::filesystem::path patientsFolder() const { return root / "Patients"; }

    // ORVEX_HOME when set, otherwise the folder of the running executable.
    static AppFolder locate(const char* argv0);
};

// The `password` key of section [database] in orvex.conf. With no orvex.conf a new one is written
// with a fresh random 10-character password, readable by its owner only. Throws
// std::runtime_error with a message for the moderator when the file cannot be read or written,
// or holds no password.
std::string databasePassword(const AppFolder& folder);

// A random password of letters and digits from the system's entropy source.
std::string freshPassword(std::size_t length = 10);

// Creates data/OrvexData.db with the schema and the demo content when it does not exist yet.
// Returns true when it was created.
bool ensureDatabase(const AppFolder& folder, const std::string& password);

// The schema and the demo content, as SQL scripts.
const std::string& schemaScript();
const std::string& demoContentScript();

}  // namespace orvex::db
