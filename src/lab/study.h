// The study the tool works on: the application folder, its orvex.conf and a database file in the
// program's own format, reached through the same backend the program uses.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "database/app_folder.h"
#include "database/backend.h"
#include "database/sqlcipher_backend.h"

namespace orvex::lab {

// A failure the tool reports and ends on, with a message naming what is at fault.
struct LabError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command given what it cannot take (a count that is no number, an unknown strategy).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Study {
public:
    // The study's database, or `databaseFile` when given (a file the tool wrote, e.g. by
    // simulate), opened with the password of the folder's orvex.conf. Throws LabError when the
    // folder holds no study; the folder is never set up afresh by the tool. Only a file the
    // tool has just created may be opened `disposable`.
    // `resolvingNames`: a file whose upgrade waits for names stored twice to be resolved is
    // opened as it is, for the command that resolves them.
    explicit Study(db::AppFolder folder, std::filesystem::path databaseFile = {},
                   db::Durability durability = db::Durability::durable,
                   bool resolvingNames = false);

    db::AppFolder folder;
    std::filesystem::path file;
    bool isStudyFile() const;
    db::SqlCipherBackend& backend() { return *backend_; }
    const std::string& password() const { return password_; }

private:
    std::string password_;
    std::unique_ptr<db::SqlCipherBackend> backend_;
};

// Runs `use` on a fresh connection, trying again while another program holds the file's lock
// (for about ten seconds), so that a tool started while the program writes a row waits for it.
// A connection is opened for each attempt and closed after it.
void withConnection(db::Backend& backend, bool readOnly,
                    const std::function<void(db::Connection&)>& use);

}  // namespace orvex::lab
