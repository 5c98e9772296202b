// The database file's check of its own pages and trees (the engine's PRAGMA quick_check): a file
// damaged by a failing disk, a copy cut short or a stray write is found before anything more is
// written to it. One function does the check, for the program at start-up and for
// `orvex-lab check`; the program runs it on a thread of its own while the splash and the login
// screen show, since on a large study's file it takes a few seconds.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "database/backend.h"

namespace orvex::db {

// Checks the database `backend` serves on a connection of its own. Nothing for a sound file;
// otherwise the engine error that stands for the fault: the damage the check found (error 11,
// naming the tables it lies in where the file still says which), or the error met on the way (a
// wrong password, a file that is no database, a lock that does not let go). A backend with no
// file of its own (a server keeps its pages itself) is always sound.
std::optional<EngineError> checkIntegrity(Backend& backend);

// checkIntegrity on a thread of its own, started by the constructor. The backend's job touches
// nothing of the backend object, so the program goes on using it meanwhile.
class IntegrityCheck {
public:
    explicit IntegrityCheck(Backend& backend);
    ~IntegrityCheck();  // waits for the thread
    IntegrityCheck(const IntegrityCheck&) = delete;
    IntegrityCheck& operator=(const IntegrityCheck&) = delete;

    bool finished() const;
    // The verdict, waiting for it if need be.
    const std::optional<EngineError>& verdict();
    // From the start to the verdict; valid once finished.
    std::chrono::steady_clock::duration duration() const { return duration_; }

private:
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::duration duration_{};
    std::future<std::optional<EngineError>> running_;
    std::optional<std::optional<EngineError>> verdict_;
};

}  // namespace orvex::db
