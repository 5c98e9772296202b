// Playing a recorded session again: one login of one participant, from its login to its last
// episode, rebuilt in a fresh temporary database from the kept scenario content, the recorded
// options and seed, and driven through the program's own screens and modules by the inputs of
// its timeline at their recorded positions. The rows the replay writes are then compared with
// the recorded ones, table by table and field by field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "database/app_folder.h"
#include "database/backend.h"
#include "lab/arguments.h"
#include "lab/lab.h"

namespace orvex {
class App;
namespace ui {
class Form;
}
}  // namespace orvex

namespace orvex::lab {

extern const char* const replayHelp;

struct TimelineRow {
    int trial = 0;
    int step = 0;
    std::string action;
    std::string input;
    int clockTicks = 0;
    int healthSteps = 0;
    int monitorSteps = 0;
    std::int64_t draws = 0;
};

struct RecordedSession {
    std::string subject;
    int session = 0;     // 0: trials recorded without a timeline
    int firstTrial = 0;  // the trials the session played
    int lastTrial = 0;
    std::string setting;
    std::string notReplayable;  // why, when it cannot be played again
    std::vector<TimelineRow> rows;
    // From the login row and the first trial's conditions.
    bool newSubject = false;
    bool termsDrawn = false;
    std::uint64_t seed = 0;
    std::string checksum, source, participant, station;
    // A participant who registered at this login, as SubjectInfo keeps it.
    struct Registration {
        std::string age, major, gender, history;
    } registration;
};

struct SessionFilter {
    std::vector<std::string> subjects;
    std::vector<std::string> settings;
    std::vector<int> trials;
};

// The sessions of the record that the filter chooses, in order of subject and session; trials
// recorded without a timeline come as sessions that are not replayable.
std::vector<RecordedSession> findSessions(db::Connection& record, const SessionFilter& filter);

// A session rebuilt for playing: a temporary application folder with a fresh database holding
// the session's scenario and what the participant's earlier sessions left that the login reads.
// The folder is removed when the object goes.
class ReplayFolder {
public:
    ReplayFolder(db::Connection& record, const RecordedSession& session);
    ~ReplayFolder();
    ReplayFolder(const ReplayFolder&) = delete;
    ReplayFolder& operator=(const ReplayFolder&) = delete;

    const db::AppFolder& folder() const { return folder_; }
    db::Backend& backend() { return *backend_; }

private:
    db::AppFolder folder_;
    std::unique_ptr<db::Backend> backend_;
};

// Plays `session` on `app` (built on `host`) to its last input. `pace` is called before every
// timer tick with the tick's time in milliseconds since the session began, so a front end can
// show the session at its own speed; headless it is empty. Returns an empty text when every
// input reached the position it was recorded at, else where the play went another way. A
// session whose program ended while a modal screen was open (its last input opened the
// diagnosis or the options screen) ends there too, with nothing run after it.
class SessionPlayer {
public:
    SessionPlayer(App& app, const RecordedSession& session, std::uint32_t& ticks);
    ~SessionPlayer();
    std::function<void(std::uint32_t)> pace;
    // Answers the message boxes of the played session; the host calls it.
    bool answerYes(const std::string& prompt) const;
    // Called by the host for every modal screen shown.
    void onModal(ui::Form& form);
    std::string play();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Every difference between the recorded rows of the session and those the replay wrote, the
// first differing row of each table, as lines of text; empty when they are the same.
std::vector<std::string> compareSession(db::Connection& record, db::Connection& replayed,
                                        const RecordedSession& session);

// Replays one session headless; the line printed for it.
struct ReplayOutcome {
    bool replayable = true;
    bool same = true;
    std::vector<std::string> differences;
};
ReplayOutcome replaySession(db::Connection& record, const RecordedSession& session);

int replayCommand(Console& console, const db::AppFolder& folder, const Arguments& args);

}  // namespace orvex::lab
