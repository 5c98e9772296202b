// A PostgreSQL server of the tests' own: initdb into a temporary folder, pg_ctl on a Unix socket
// in that folder and no TCP at all, run as an unprivileged user when the tests run as root (the
// server refuses root). It is stopped and removed when its owner lets go of it, at the end of
// the process, and, through a watchdog process, even when the process that started it is
// killed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "database/postgres_backend.h"

namespace orvex::testing {

class PgServer {
public:
    // Makes a new cluster in `dir` (created; must not exist or be empty) and starts it; throws
    // std::runtime_error with the server's log when it cannot.
    // A durable server syncs every commit, as a lab's would (for measurements). `superuser` is
    // the role initdb makes.
    explicit PgServer(std::filesystem::path dir, bool watchdog = true, bool durable = false,
                      const std::string& superuser = "orvex");
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Leaves the server running past this object, for a later process to stop (stopFolder).
    void release() { owner_ = 0; }

    void stop();   // fast: the connections are cut, as when a server goes down
    void start();  // the same cluster again

    const std::filesystem::path& socketDir() const { return dir_; }

    // Stops the server of a folder started by an earlier process (a test run's fixture) and
    // removes the folder.
    static void stopFolder(const std::filesystem::path& dir);

private:
    std::filesystem::path dir_;
    pid_t owner_;
    pid_t watchdog_ = -1;
    int watchdogPipe_ = -1;
    bool running_ = false;
};

// The server the tests of this process use: the one named by ORVEX_TEST_PG (the socket folder
// of a server the test run started), or, with ORVEX_TEST_PG=start (a test program run by
// hand), one started for this process on first use and stopped when it ends.
const std::filesystem::path& sharedServerSocket();

// Settings for a database of the server at `socket`: the superuser initdb made, trusted on the
// socket, and a short lock timeout so that lock tests need not wait.
db::PostgresSettings serverSettings(const std::filesystem::path& socket, const std::string& dbname);

// True when TestDatabase works on the server (ORVEX_TEST_PG is set).
bool onServer();

// The folder of the server's programs (initdb, pg_ctl); empty when none is installed.
std::filesystem::path serverProgramFolder();

}  // namespace orvex::testing
