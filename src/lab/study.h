// The study the tool works on: the application folder, its orvex.conf and the database that
// orvex.conf names (the encrypted file of the folder, or a lab's database on a PostgreSQL
// server), reached through the same backend the program uses.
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
    // The database the folder's orvex.conf names, or `databaseFile` when given (a file the
    // tool wrote, e.g. by simulate), opened with the file password of that orvex.conf. Throws
    // LabError when the folder holds no study, and for a server's database of another schema
    // version than this program's (naming `orvex-lab server upgrade` for an earlier one); the
    // folder is never set up afresh by the tool. Only a file the tool has just created may be
    // opened `disposable`.
    // `resolvingNames`: a database whose upgrade waits for names stored twice to be resolved
    // (a file, or a server's database of an earlier version) is opened as it is, for the
    // command that resolves them.
    explicit Study(db::AppFolder folder, std::filesystem::path databaseFile = {},
                   db::Durability durability = db::Durability::durable,
                   bool resolvingNames = false);

    db::AppFolder folder;
    std::filesystem::path file;  // empty on a server
    bool onServer() const { return file.empty(); }
    // The database as messages name it: the file's path, or the server's database and role.
    std::string name() const;
    // The study's own file, which the program uses while it runs (never a server's database).
    bool isStudyFile() const;
    db::Backend& backend() { return *backend_; }
    // The password of the study's files (orvex.conf's `password`), for the files the tool
    // writes beside them.
    const std::string& password() const { return password_; }

private:
    std::string password_;
    std::string name_;
    std::unique_ptr<db::Backend> backend_;
};

// The password a database file of the folder is opened with: on a file folder the database
// password; on a server folder the `password` of its orvex.conf as well, which files the tool
// writes there are made with. Throws LabError when there is none.
std::string filePassword(const db::AppFolder& folder);

// Runs `use` on a fresh connection, trying again while another program holds the file's lock
// (for about ten seconds), so that a tool started while the program writes a row waits for it.
// A connection is opened for each attempt and closed after it.
void withConnection(db::Backend& backend, bool readOnly,
                    const std::function<void(db::Connection&)>& use);

}  // namespace orvex::lab
