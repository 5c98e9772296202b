// The experiment database as an SQLCipher file: an SQLite database encrypted with a key derived
// from the configured password. The key is derived once per run and kept only in memory; every
// later open hands the derived key to the engine, so the per-use open costs about as much as an
// open of a plain SQLite file.
#pragma once

#include <filesystem>
#include <string>

#include "database/backend.h"

struct sqlite3;

namespace orvex::db {

// Whether a write waits until the disk holds it. A study's file is always `durable`: every
// stored row survives a crash or a power loss. `disposable` leaves the writing to the system
// (synchronous = OFF), so such a loss can take rows or spoil the whole file; it is only for a
// file that its writer created itself and can make again, such as a seeded simulation's.
enum class Durability { durable, disposable };

class SqlCipherBackend : public Backend {
public:
    SqlCipherBackend(std::filesystem::path file, std::string password,
                     Durability durability = Durability::durable);
    ~SqlCipherBackend() override;

    std::unique_ptr<Connection> open(bool readOnly) override;
    std::function<std::optional<EngineError>()> integrityJob() const override;

    const std::filesystem::path& file() const { return file_; }

    // The configuration file the password was read from: a file that the password does not
    // open is then reported naming it and what to do.
    void setPasswordSource(std::filesystem::path configFile) {
        passwordSource_ = std::move(configFile);
    }

    // The description of a file that does not open with the password (engine error 26): the
    // password is not the file's, or the file is damaged or no database of this program.
    static std::string wrongPasswordText(const std::filesystem::path& file,
                                         const std::filesystem::path& passwordSource);

    // Creates the file with the given SQL script run in one transaction. The file appears
    // complete or not at all: the script runs on a temporary file of this process that is then
    // moved into place, unless another process has put its file there first (false: that file
    // is left as it is). An empty password makes a plain SQLite file (for measurements).
    static bool create(const std::filesystem::path& file, const std::string& password,
                       const std::string& script);

    // An unencrypted SQLite file with the same engine, for measurements against plain SQLite.
    static std::unique_ptr<Connection> openPlain(const std::filesystem::path& file, bool create);

private:
    std::optional<EngineError> quickCheck();
    void deriveKey();
    std::unique_ptr<Connection> connect(bool readOnly);
    void recover();
    void setSynchronous(Connection& connection) const;

    std::filesystem::path file_;
    std::string password_;
    std::string keyPragma_;  // PRAGMA key with the derived key and the file's salt
    std::filesystem::path passwordSource_;
    Durability durability_;
};

}  // namespace orvex::db
