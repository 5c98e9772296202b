/*
 * Runs a throwaway PostgreSQL cluster for the tests. A PgServer prepares its folder, forks a
 * watchdog if asked, then runs initdb and pg_ctl through runAs, which drops root in a child
 * process and turns a failed exit into an exception carrying the log. The data, the logs and the
 * socket share that one folder, so stopping the cluster and deleting the folder removes it whole.
 * sharedServerSocket settles once per process which server the tests use, and serverSettings turns
 * its folder into connection settings.
 */
#include "support/pg_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace orvex::testing {
namespace {

struct ServerUser {
    uid_t uid;
    gid_t gid;
};

// The server refuses to run as root; CI runs the tests as root. "nobody" exists on every
// Debian system, so nothing has to be created for it.
ServerUser serverUser() {
    if (::geteuid() != 0) return {::geteuid(), ::getegid()};
    if (const passwd* user = ::getpwnam("nobody")) return {user->pw_uid, user->pw_gid};
    // Reached only as root, when the user database has no such entry.
    return {65534, 65534};
}

// A file that cannot be opened gives an empty string, so building an error message from a missing
// log does not fail in turn.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path program(const char* name) {
    auto folder = serverProgramFolder();
    if (folder.empty())
        throw std::runtime_error("no PostgreSQL server programs (run scripts/deps.sh)");
    return folder / name;
}

// Runs a program to its end as the server's user. The child reports trouble only through its exit
// code (126 before the exec, 127 when the exec fails), and the parent turns any code but 0, or
// death by a signal, into an exception.
void runAs(const std::filesystem::path& dir, const std::vector<std::string>& arguments,
           const std::filesystem::path& output) {
    ServerUser user = serverUser();
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start " + arguments[0]);
    if (child == 0) {
        if (::geteuid() == 0) {
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups.
            if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
                ::_exit(126);
        }
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        // Opened after the change of user, so a new log belongs to the server's user. Output is
        // appended, so an error message may also show earlier runs. The copies on 1 and 2 do not
        // inherit O_CLOEXEC and survive the exec.
        int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0) ::dup2(in, 0);
        ::setenv("LC_ALL", "C", 1);
        ::unsetenv("PGDATA");
        std::vector<char*> argv;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so it is taken up again.
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " failed:\n" + readAll(output));
}

// Immediate mode skips the shutdown checkpoint; a later start recovers from the write-ahead log.
// program() is called inside the try, so missing server programs are passed over too.
void stopCluster(const std::filesystem::path& dir) {
    try {
        runAs(dir,
              {program("pg_ctl").string(), "-D", (dir / "data").string(), "-m", "immediate", "-w",
               "-s", "stop"},
              dir / "stop.log");
    } catch (const std::exception&) {
        // Not running (any more): nothing to stop.
    }
}

}  // namespace

std::filesystem::path serverProgramFolder() {
    std::filesystem::path best;
    std::error_code error;
    // With the error code given, a missing folder yields no entries instead of throwing, and the
    // result stays empty.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        auto bin = entry.path() / "bin";
        if (!std::filesystem::exists(bin / "initdb") || !std::filesystem::exists(bin / "pg_ctl"))
            continue;
        // The highest version: names are version numbers.
        if (best.empty() || std::stoi(entry.path().filename().string()) >
                                std::stoi(best.parent_path().filename().string()))
            best = bin;
    }
    return best;
}

PgServer::PgServer(std::filesystem::path dir, bool watchdog, bool durable,
                   const std::string& superuser)
    : dir_(std::move(dir)), owner_(::getpid()) {
    std::filesystem::create_directories(dir_);
    ::chmod(dir_.c_str(), 0755);
    ServerUser user = serverUser();
    // initdb and the server run without root and must be able to create their files here.
    if (::geteuid() == 0 && ::chown(dir_.c_str(), user.uid, user.gid) != 0)
        throw std::runtime_error("cannot give " + dir_.string() + " to the server's user");
    // Forked before initdb, so that a run killed during the set-up is cleaned up too. The end of
    // the process closes the pipe, so a server meant to outlive it through release() has to be
    // made without a watchdog.
    if (watchdog) {
        int fds[2];
        // O_CLOEXEC keeps the write end out of the programs started later; a server holding it
        // would hide the end of this process from the watchdog.
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            pid_t child = ::fork();
            if (child == 0) {
                ::close(fds[1]);
                char byte = 0;
                ssize_t got;
                // Blocks for the whole life of the server. It returns 1 for the byte the
                // destructor writes and 0 once every copy of the write end is closed.
                while ((got = ::read(fds[0], &byte, 1)) < 0) {
                }
                // Nothing read: the process that started the server is gone without stopping
                // it.
                if (got == 0) {
                    stopCluster(dir_);
                    std::error_code ignored;
                    std::filesystem::remove_all(dir_, ignored);
                }
                ::_exit(0);
            }
            ::close(fds[0]);
            watchdog_ = child;
            watchdogPipe_ = fds[1];
        }
    }
    runAs(dir_,
          {program("initdb").string(), "-D", (dir_ / "data").string(), "-U", superuser, "-E",
           "UTF8", "--locale=C", "--auth=trust", "-N"},
          dir_ / "initdb.log");
    // The socket only, in the test's own folder: nothing listens on the network. A power cut
    // is not under test against this server, so nothing is synced; a commit still reaches the
    // system before it is reported, so a server stopped at once keeps every stored row.
    std::ofstream conf(dir_ / "data" / "postgresql.conf", std::ios::app);
    // Appended after the settings initdb wrote: when a name occurs twice in the file, PostgreSQL
    // takes the last one.
    conf << "\nlisten_addresses = ''\n"
         << "unix_socket_directories = '" << dir_.string() << "'\n"
         << (durable ? "" : "fsync = off\nfull_page_writes = off\n")
         << "shared_buffers = 32MB\nmax_connections = 200\n";
    // Flushes the settings to the file before the server reads them.
    conf.close();
    start();
}

PgServer::~PgServer() {
    // After release() the owner is 0, which no process has as its own id, so this return also
    // leaves a released server running.
    if (::getpid() != owner_) return;  // a forked station process: the server is not its own
    if (running_) stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    if (watchdogPipe_ >= 0) {
        // The byte tells the watchdog that the clean-up is done; closing the pipe without it would
        // read as a killed process. The wait then reaps the child.
        char done = 1;
        (void)!::write(watchdogPipe_, &done, 1);
        ::close(watchdogPipe_);
        ::waitpid(watchdog_, nullptr, 0);
    }
}

void PgServer::start() {
    runAs(dir_,
          {program("pg_ctl").string(), "-D", (dir_ / "data").string(), "-l",
           (dir_ / "server.log").string(), "-w", "-t", "60", "-s", "start"},
          dir_ / "pg_ctl.log");
    // Reached only when pg_ctl has seen the server come up within its 60 seconds; otherwise runAs
    // has thrown.
    running_ = true;
}

void PgServer::stop() {
    stopCluster(dir_);
    running_ = false;
}

void PgServer::stopFolder(const std::filesystem::path& dir) {
    if (std::filesystem::exists(dir / "data")) stopCluster(dir);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

db::PostgresSettings serverSettings(const std::filesystem::path& socket,
                                    const std::string& dbname) {
    db::PostgresSettings settings;
    settings.host = socket.string();
    settings.dbname = dbname;
    // Must match the superuser of the cluster, here the default of PgServer's constructor.
    settings.user = "orvex";
    settings.lockTimeoutMs = 20;
    return settings;
}

const std::filesystem::path& sharedServerSocket() {
    // Initialised once, even with several threads; if the start throws, the next call tries again.
    static const std::filesystem::path socket = [] {
        const char* dir = std::getenv("ORVEX_TEST_PG");
        if (dir && *dir && std::string(dir) != "start") return std::filesystem::path(dir);
        char name[] = "/tmp/orvex-pg-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("cannot make a folder for the server");
        static std::unique_ptr<PgServer> own;
        own = std::make_unique<PgServer>(name);
        // Stops the server at a normal exit. A killed process never gets here and leaves the work
        // to the watchdog.
        std::atexit([] { own.reset(); });
        return std::filesystem::path(name);
    }();
    return socket;
}

bool onServer() {
    const char* dir = std::getenv("ORVEX_TEST_PG");
    return dir && *dir;
}

}  // namespace orvex::testing
