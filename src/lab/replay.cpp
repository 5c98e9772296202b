/*
 * Plays recorded sessions again through the program's own screens and compares the rows they write
 * with the recorded ones. findSessions groups the timeline into sessions and marks those that
 * cannot be played, and ReplayFolder rebuilds a temporary database for one of them. SessionPlayer
 * then feeds the timeline to the screens, from play() and, while a modal screen is open, from
 * onModal(); both share one position in the timeline and one fault text. ReplayHost gives the
 * program a clock that moves only when a timer is fired. Once the program's objects are gone,
 * compareSession reads both databases.
 */
#include "lab/replay.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "core/random.h"
#include "database/database.h"
#include "database/schema_upgrade.h"
#include "database/sqlcipher_backend.h"
#include "database/table_description.h"
#include "diagnosis/frmDiagnosis.h"
#include "lab/names.h"
#include "lab/scenario_content.h"
#include "lab/study.h"
#include "recording/timeline.h"
#include "run/outcomes.h"
#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "shell/screen_state.h"
#include "ui/scripted_calendar.h"

namespace orvex::lab {

namespace fs = std::filesystem;

const char* const replayHelp =
    "Usage: orvex-lab replay [--subject NAME]... [--setting NAME]... [--trial N]... [--db FILE]\n"
    "\n"
    "Plays every chosen session again, headless: one login of one participant, from its\n"
    "login to its last episode, in a fresh temporary database holding the session's scenario\n"
    "as the record kept it, with the recorded options and seed, driven through the program's\n"
    "own screens by the recorded inputs at their recorded positions. Every row it writes is\n"
    "compared with the recorded row, table by table and field by field (times of day, real\n"
    "durations, the station and the program version aside). One line per session: \"same\",\n"
    "the first differing rows, or \"not replayable\" with the reason. Nothing is written to\n"
    "the study. Exits 1 when any session differs, and for a participant or scenario the\n"
    "study does not hold (letter case ignored), naming those it holds.\n"
    "\n"
    "  --subject NAME   sessions of this participant (again for more)\n"
    "  --setting NAME   sessions on this scenario (again for more)\n"
    "  --trial N        the session that played trial N (again for more)\n"
    "  --db FILE        the database to read instead of the study's\n";

namespace {

// Fields that hold when something happened in real time, or where and with which program:
// a replay writes its own.
bool realTimeField(const std::string& table, const std::string& field) {
    static const std::set<std::string> fields = {
        "Date",     "Time",   "TimeUtc",  "StartTime", "EndTime",       "ActualTime",
        "StartUtc", "EndUtc", "ShownUtc", "Station",   "ProgramVersion"};
    // compareSession reads the replay's rows as session 1 whatever number the record gave, so this
    // field would differ for every later session.
    if (table == "dataTimeline" && field == "Session") return true;
    return fields.count(field) > 0;
}

std::vector<std::vector<db::Value>> queryRows(db::Connection& connection, const std::string& sql,
                                              const std::vector<db::Value>& params,
                                              std::vector<std::string>* columns = nullptr) {
    auto statement = connection.query(sql, params);
    // The names come from the statement, not from a row, so they are filled even when nothing
    // matches.
    if (columns) *columns = statement->columns();
    std::vector<std::vector<db::Value>> rows;
    std::vector<db::Value> row;
    while (statement->step(row)) rows.push_back(row);
    return rows;
}

// A null reads as 0; a caller that must tell the two apart has to test isNull itself.
int toInt(const db::Value& value) { return value.isNull() ? 0 : static_cast<int>(value.integer()); }

// An empty list means no filter. The comparison is exact, which is why replayCommand first turns
// the given names into stored spellings.
bool chosen(const std::vector<std::string>& wanted, const std::string& value) {
    return wanted.empty() || std::find(wanted.begin(), wanted.end(), value) != wanted.end();
}

// A name that is not there gives an empty text, so a flag compared with "1" reads as false when
// the login row lacks it.
std::string field(const std::vector<std::pair<std::string, std::string>>& fields,
                  const std::string& name) {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return {};
}

}  // namespace

// Works in passes: timeline rows into sessions, each session checked and completed from the other
// tables, trials that no session covers, then the sort and the filter. The filter has to come
// last, because `covered` needs the sessions of the whole record; otherwise a trial of a session
// filtered out would pass for one without a timeline.
std::vector<RecordedSession> findSessions(db::Connection& record, const SessionFilter& filter) {
    std::vector<RecordedSession> sessions;
    std::map<std::string, std::vector<int>> covered;  // trials each subject's sessions played
    const auto rows =
        queryRows(record,
                  "SELECT [Subject], [Session], [Trial], [Step], [Action], [Input], "
                  "[ClockTicks], [HealthSteps], [MonitorSteps], [Draws], "
                  "[TimeUtc] FROM [dataTimeline] ORDER BY [Subject], [Session], [Step]",
                  {});
    for (const auto& r : rows) {
        const std::string subject = r[0].text();
        const int session = toInt(r[1]);
        // A change of subject or session number starts a new session. That is enough only because
        // the query orders by both, so the rows of one session lie together.
        if (sessions.empty() || sessions.back().subject != subject ||
            sessions.back().session != session) {
            RecordedSession s;
            s.subject = subject;
            s.session = session;
            sessions.push_back(s);
        }
        RecordedSession& s = sessions.back();
        TimelineRow row{toInt(r[2]),
                        toInt(r[3]),
                        r[4].text(),
                        r[5].text(),
                        toInt(r[6]),
                        toInt(r[7]),
                        toInt(r[8]),
                        r[9].isNull() ? 0 : r[9].integer(),
                        r[10].isNull() ? std::string() : r[10].text()};
        if (row.action == "Login") {
            const auto fields = decodeFields(row.input);
            s.setting = field(fields, "Setting");
            s.newSubject = field(fields, "NewSubject") == "1";
            s.termsDrawn = field(fields, "TermsDrawn") == "1";
            // The login row carries the trial number that stood before the session. A login at
            // trial 4 gives firstTrial 5 and lastTrial 4, an empty range, until Start rows for
            // trials 5 and 6 raise lastTrial to 6.
            s.firstTrial = row.trial + 1;
            s.lastTrial = row.trial;
        }
        if (row.action == "Start") s.lastTrial = std::max(s.lastTrial, row.trial);
        s.rows.push_back(std::move(row));
    }
    for (RecordedSession& s : sessions) {
        if (s.rows.empty() || s.rows.front().action != "Login") {
            s.notReplayable = "its timeline does not begin with the login";
            continue;
        }
        // Adds nothing for a session that started no episode, since its lastTrial is one below its
        // firstTrial.
        for (int t = s.firstTrial; t <= s.lastTrial; ++t) covered[s.subject].push_back(t);
        const auto conditions =
            queryRows(record,
                      "SELECT [Seed], [ScenarioChecksum], [Source], [Participant], [Station] "
                      "FROM [dataConditions] WHERE [Subject] = ? AND [Trial] = ? ORDER BY rowid",
                      {s.subject, s.firstTrial});
        // Only a session that registered its participant has the registration screen to fill in;
        // onModal types these texts back into it.
        if (s.newSubject) {
            const auto info = queryRows(record,
                                        "SELECT [Age], [Major], [Gender], [History] FROM "
                                        "[SubjectInfo] WHERE casefold([Subject]) = casefold(?) "
                                        "ORDER BY rowid",
                                        {s.subject});
            if (!info.empty())
                s.registration = {info[0][0].text(), info[0][1].text(), info[0][2].text(),
                                  info[0][3].isNull() ? std::string() : info[0][3].text()};
        }
        if (s.lastTrial < s.firstTrial) {
            s.notReplayable = "it started no episode";
        } else if (conditions.empty()) {
            s.notReplayable = "its first trial has no conditions row";
        } else {
            // The first trial's row stands for the whole session: one seed starts the random
            // generator and one checksum names the scenario, however many episodes follow.
            const auto& c = conditions.front();
            // strtoull keeps the full unsigned range of a seed, which toInt would cut; a text that
            // does not begin with a number gives 0.
            s.seed = std::strtoull(c[0].text().c_str(), nullptr, 10);
            s.checksum = c[1].text();
            s.source = c[2].text();
            s.participant = c[3].text();
            s.station = c[4].text();
            const auto content =
                queryRows(record, "SELECT count(*) FROM [dataScenarioContent] WHERE [Checksum] = ?",
                          {s.checksum});
            // Without kept content there is nothing to build the scenario from, so the session is
            // set aside here, before replaySession would make a folder for it.
            if (s.checksum.empty() || content.empty() || toInt(content[0][0]) == 0)
                s.notReplayable = "the record keeps no scenario content of checksum " +
                                  (s.checksum.empty() ? std::string("(none)") : s.checksum);
        }
    }
    // Trials no timeline covers: recorded before the timeline was kept.
    const auto trials = queryRows(
        record, "SELECT [Subject], [Trial], [Setting] FROM [dataTrial] ORDER BY [Subject], [Trial]",
        {});
    std::vector<RecordedSession> older;
    for (const auto& t : trials) {
        const std::string subject = t[0].text();
        const int trial = toInt(t[1]);
        // A subject without any timeline gets an empty list here, so all of its trials count as
        // uncovered.
        const auto& list = covered[subject];
        if (std::find(list.begin(), list.end(), trial) != list.end()) continue;
        // Neighbouring trials of one subject on one setting share an entry: trials 1, 2, 3 and 5
        // become two, 1 to 3 and 5 alone. The query's order by subject and trial makes looking at
        // the last entry enough.
        if (!older.empty() && older.back().subject == subject &&
            older.back().lastTrial + 1 == trial && older.back().setting == t[2].text()) {
            older.back().lastTrial = trial;
            continue;
        }
        RecordedSession s;
        s.subject = subject;
        s.setting = t[2].text();
        s.firstTrial = s.lastTrial = trial;
        s.notReplayable = "recorded without a timeline of its inputs";
        older.push_back(s);
    }
    sessions.insert(sessions.end(), older.begin(), older.end());
    // The older entries were appended behind the timeline's sessions and are sorted in among them
    // here. The sort is stable because two sessions can have the same firstTrial, as when a login
    // that started no episode is followed by another login at the same trial number; they then
    // keep their recorded order.
    std::stable_sort(
        sessions.begin(), sessions.end(), [](const RecordedSession& a, const RecordedSession& b) {
            return a.subject != b.subject ? a.subject < b.subject : a.firstTrial < b.firstTrial;
        });
    std::vector<RecordedSession> wanted;
    for (RecordedSession& s : sessions) {
        if (!chosen(filter.subjects, s.subject) || !chosen(filter.settings, s.setting)) continue;
        bool trialWanted = filter.trials.empty();
        // One wanted trial inside the range chooses the whole session: --trial 6 takes a session
        // of trials 5 to 8. A session without episodes has an empty range and matches no trial
        // filter.
        for (int t : filter.trials)
            trialWanted = trialWanted || (t >= s.firstTrial && t <= s.lastTrial);
        if (trialWanted) wanted.push_back(std::move(s));
    }
    return wanted;
}

// ---------------------------------------------------------------------------------------------

namespace {

std::string randomPassword() {
    std::random_device device;
    std::string text;
    // Sixteen divides the device's range evenly, so each of the 32 digits is equally likely to be
    // any of the sixteen.
    for (int i = 0; i < 32; ++i) text += "0123456789abcdef"[device() % 16];
    return text;
}

fs::path freshFolder() {
    std::string pattern = (fs::temp_directory_path() / "orvex-replay-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so the pattern must be a string that can be
    // changed, and it is the path returned. The name is chosen and the folder made in one call, so
    // two replays running together get different folders.
    if (!mkdtemp(pattern.data())) throw LabError("cannot make a temporary folder for the replay");
    return pattern;
}

// Copies the rows `where` chooses from one table of the record into the replay's database.
void copyRowsWhere(db::Connection& from, db::Connection& to, const std::string& table,
                   const std::string& where, const std::vector<db::Value>& params) {
    std::vector<std::string> columns;
    // The insert names the columns of the record's table. A column only the replay's table has
    // takes its default, while one the replay's table lacks makes the insert fail.
    const auto rows = queryRows(
        from, "SELECT * FROM [" + table + "] WHERE " + where + " ORDER BY rowid", params, &columns);
    if (rows.empty()) return;
    std::string names, marks;
    for (const auto& c : columns) {
        // Builds the two lists side by side, one placeholder for each column: A and B give "[A],
        // [B]" and "?, ?".
        names += (names.empty() ? "[" : ", [") + c + "]";
        marks += marks.empty() ? "?" : ", ?";
    }
    for (const auto& row : rows)
        to.execute("INSERT INTO [" + table + "] (" + names + ") VALUES (" + marks + ")", row);
}

}  // namespace

ReplayFolder::ReplayFolder(db::Connection& record, const RecordedSession& session)
    : folder_{freshFolder()} {
    // Prepares what the program will find when it starts: the kept files are written out, read
    // back as scenario content, and put into a new database with the few earlier rows the login
    // needs. The files have to be on disk first because readScenarioFiles works on a folder.
    const fs::path tables = folder_.root / "scenario";
    fs::create_directories(tables);
    fs::create_directories(folder_.patientsFolder());
    fs::create_directories(folder_.databaseFile().parent_path());
    const auto files = queryRows(
        record,
        "SELECT [Name], [Content] FROM [dataScenarioContent] WHERE [Checksum] = ? ORDER BY rowid",
        {session.checksum});
    for (const auto& f : files) {
        const std::string name = f[0].text();
        // Only plain names, each in its one folder: the kept content names its own files.
        const bool patient = name.rfind("Patients/", 0) == 0;
        // "Patients/" is nine characters long, so "Patients/a.txt" becomes "a.txt" in the patients
        // folder. "Other/a.txt" keeps its slash and is refused below, as is "Patients/b/a.txt".
        const std::string plain = patient ? name.substr(9) : name;
        if (plain.empty() || plain.find('/') != std::string::npos || plain == "." || plain == "..")
            throw LabError("the kept scenario content names a file " + name);
        // Binary mode writes the bytes as they were kept. The stream closes at the end of each
        // pass, so every file is complete before the folder is read back.
        std::ofstream out(patient ? folder_.patientsFolder() / plain : tables / plain,
                          std::ios::binary);
        const std::string bytes = f[1].text();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ScenarioContent content;
    const auto findings = readScenarioFiles(tables, content);
    // Findings that are not errors are passed over; when there is an error, the texts of all
    // errors go into one message.
    if (hasErrors(findings)) {
        std::string text;
        for (const auto& finding : findings)
            if (finding.error) text += (text.empty() ? "" : "; ") + finding.text;
        throw LabError("the kept scenario content does not read back: " + text);
    }
    const std::string password = randomPassword();
    db::SqlCipherBackend::create(folder_.databaseFile(), password, db::schemaScript());
    backend_ = std::make_unique<db::SqlCipherBackend>(folder_.databaseFile(), password,
                                                      db::Durability::disposable);
    withConnection(*backend_, false, [&](db::Connection& to) {
        replaceScenario(to, content);
        // What the login reads of the participant's earlier sessions.
        to.execute("BEGIN");
        // A participant registered in this session gets no copied row: the played registration has
        // to write it, and compareSession then holds that row against the record.
        if (!session.newSubject)
            copyRowsWhere(record, to, "SubjectInfo", "casefold([Subject]) = casefold(?)",
                          {session.subject});
        // Terms drawn in this session are left out for the same reason: the replay has to draw
        // them again from the recorded seed.
        if (!session.termsDrawn)
            copyRowsWhere(record, to, "SubjectSettings",
                          "casefold([Subject]) = casefold(?) AND [Setting] = ?",
                          {session.subject, session.setting});
        // Only the trial just before the session is copied, trial 4 for a session that begins with
        // trial 5. compareSession reads from firstTrial on, so the copy never shows up as a row
        // the replay wrote.
        copyRowsWhere(record, to, "dataTrial", "casefold([Subject]) = casefold(?) AND [Trial] = ?",
                      {session.subject, session.firstTrial - 1});
        to.execute("COMMIT");
    });
}

ReplayFolder::~ReplayFolder() {
    // The backend goes first, so that it has let go of the database file when the folder is
    // removed. The error_code form keeps a failed removal from throwing out of the destructor.
    backend_.reset();
    std::error_code ignored;
    fs::remove_all(folder_.root, ignored);
}

// ---------------------------------------------------------------------------------------------

// The recorded program ended (its window closed) while a modal screen was open: the play ends
// there too, at once, so that the program writes nothing the recorded one did not get to.
struct SessionEndedInModal {};

struct SessionPlayer::Impl {
    App& app;
    const RecordedSession& session;
    std::uint32_t& ticks;
    std::function<void(std::uint32_t)>* pace;
    std::function<void(const TimelineRow&, bool)>* paceRow;
    // The row to play next, shared by all nested calls of playRows. It is moved on before a row's
    // input is applied, because that input can open a modal screen whose onModal goes on playing
    // from here; moved afterwards, the same row would be played twice.
    std::size_t next = 0;
    // The first failure. Once it is set, every playRows loop ends, the inner ones and those around
    // them.
    std::string fault;
    // The tick at which each timer fires next, in the order clock, health, monitor; 0 means not
    // scheduled. The times are kept between calls of advanceTo, so an input played between two
    // ticks does not start the interval anew.
    std::array<std::uint64_t, 3> due{};
    // True only while a Key row is being applied; answerYes reads it.
    bool yesToModerator = false;

    Impl(App& app, const RecordedSession& session, std::uint32_t& ticks,
         std::function<void(std::uint32_t)>* pace,
         std::function<void(const TimelineRow&, bool)>* paceRow)
        : app(app), session(session), ticks(ticks), pace(pace), paceRow(paceRow) {}

    // No timer of the episode can tick: none runs, or every one is off.
    bool timersStill() {
        if (!app.run.episode.running || !app.isLoaded("frmOrvex")) return true;
        frmOrvex& main = app.main();
        for (const ui::Timer* t : {&main.tmrClock, &main.tmrHealth, &main.tmrHealthMonitor})
            if (t->enabled() && t->interval() > 0) return false;
        return true;
    }

    // playRows calls this when the run stands at the row and before the row's input is applied, so
    // a callback sees the screen as it was just before the input.
    void reached(const TimelineRow& row) {
        if (*paceRow) (*paceRow)(row, timersStill());
    }

    void stop(const std::string& why) {
        // Later failures may only follow from the first, so they do not replace it.
        if (fault.empty()) fault = why;
    }

    std::string where(const TimelineRow& row) const {
        // An input that is empty or has several lines, such as a Commit with its hypotheses, is
        // left out, which keeps the message on one line.
        return "step " + std::to_string(row.step) + " (" + row.action +
               (row.input.empty() || row.input.find('\n') != std::string::npos ? std::string()
                                                                               : " " + row.input) +
               ", trial " + std::to_string(row.trial) + ")";
    }

    // Fires the episode's timers, each when its interval makes it due, until the counts stand
    // at the row's. The timer whose tick ended the episode (`last`) ticks after the others.
    bool advanceTo(const TimelineRow& row, int last) {
        frmOrvex& main = app.main();
        std::array<ui::Timer*, 3> timers{&main.tmrClock, &main.tmrHealth, &main.tmrHealthMonitor};
        // These are totals the counts must stand at, not numbers of ticks still to fire.
        const std::array<int, 3> target{row.clockTicks, row.healthSteps, row.monitorSteps};
        auto count = [&](int i) {
            const EpisodeState& e = app.run.episode;
            return i == 0 ? e.clockTicks : i == 1 ? e.healthSteps : e.monitorSteps;
        };
        // Each pass fires one timer and then looks at all three afresh, because a tick can switch
        // a timer on or off or change its interval.
        for (;;) {
            bool othersDone = true;
            for (int i = 0; i < 3; ++i)
                if (i != last && count(i) < target[i]) othersDone = false;
            int pick = -1;
            for (int i = 0; i < 3; ++i) {
                ui::Timer& t = *timers[i];
                // A timer found stopped loses its due time, so when it runs again it waits a full
                // interval from the current tick instead of firing at once for a time long past.
                if (!t.enabled() || t.interval() <= 0) {
                    due[i] = 0;
                    continue;
                }
                if (due[i] == 0) due[i] = std::uint64_t(ticks) + t.interval();
                // The timer that ended the episode is held one short of its target while another
                // still has ticks to come. With `last` 0 and 60 clock ticks recorded, the clock
                // waits at 59 until the health and monitor counts stand, and then fires the 60th.
                // Fired sooner, it would end the episode with the other counts short.
                const int cap = i == last && !othersDone ? target[i] - 1 : target[i];
                if (count(i) >= cap) continue;
                // The earliest due timer wins, and on a tie the one listed first. From tick 0,
                // with a clock interval of 1000 and a health interval of 300, the health timer
                // fires at 300, 600 and 900, the clock at 1000, and the health timer again at
                // 1200.
                if (pick < 0 || due[i] < due[pick]) pick = i;
            }
            // Nothing may fire any more. The row is reached only if all three counts match
            // exactly; a count already past its target fails just as one that a stopped timer left
            // short.
            if (pick < 0) {
                for (int i = 0; i < 3; ++i)
                    if (count(i) != target[i]) return false;
                return true;
            }
            const int before = count(pick);
            // The callback gets the tick about to be reached while `ticks` still holds the old
            // one, so it can work out how long the step is.
            if (pace && *pace) (*pace)(static_cast<std::uint32_t>(due[pick]));
            ticks = static_cast<std::uint32_t>(due[pick]);
            // The next time is set before the timer fires. Should its handler open a modal screen,
            // onModal comes back into advanceTo with the same `due`, and an old entry would make
            // this timer fire again at the same tick.
            due[pick] += timers[pick]->interval();
            timers[pick]->fire();
            // A tick that leaves its own count unchanged would be picked again without end, so the
            // attempt is given up and reach reports where the run stands.
            if (count(pick) == before) return false;
        }
    }

    // With `last` at -1 no timer is held back, which is right for a row that stands for an input.
    // On failure the message sets the run's counts beside the recorded ones.
    bool reach(const TimelineRow& row, int last = -1) {
        if (advanceTo(row, last)) return true;
        const EpisodeState& e = app.run.episode;
        stop("the run could not reach " + where(row) + ": it stands at clock tick " +
             std::to_string(e.clockTicks) + ", health step " + std::to_string(e.healthSteps) +
             ", monitor step " + std::to_string(e.monitorSteps) + " of trial " +
             std::to_string(app.run.trialNumber) + ", recorded " + std::to_string(row.clockTicks) +
             ", " + std::to_string(row.healthSteps) + ", " + std::to_string(row.monitorSteps));
        return false;
    }

    static int number(const std::string& text) { return std::atoi(text.c_str()); }

    // Expects the timers to stand at the row's counts and `next` to be past the row already. A
    // click made here may return only after a modal screen has opened, played its own rows through
    // onModal and closed.
    void apply(const TimelineRow& row) {
        frmOrvex& main = app.main();
        const std::string& a = row.action;
        const std::string& in = row.input;
        if (a == "Note") {
            main.txtReasoning.setText(in);
            main.cmdNoteSymptom.click();
        } else if (a == "Evidence") {
            const auto comma = in.find(',');
            // The input holds the two numbers with a comma between them: "12,30" calls
            // setSelection(12, 30).
            main.txtIntro.setSelection(number(in.substr(0, comma)), number(in.substr(comma + 1)));
            main.cmdEvidence.click();
        } else if (a == "Remove") {
            ui::ListBox& list = main.lstSymptoms;
            for (int i = 0; i < list.count(); ++i) list.setSelected(i, false);
            for (std::size_t at = 0; at < in.size();) {
                std::size_t comma = in.find(',', at);
                if (comma == std::string::npos) comma = in.size();
                const int i = number(in.substr(at, comma - at));
                if (i >= 0 && i < list.count()) list.setSelected(i, true);
                at = comma + 1;
            }
            main.cmdRemove.click();
        } else if (a == "Issue") {
            // An empty input leaves the options as they are and only presses the button.
            if (!in.empty()) main.optTest.at(number(in)).setValue(true);
            main.cmdIssue.click();
        } else if (a == "IssueRow") {
            main.optTest.at(number(in)).dblClick();
        } else if (a == "Line") {
            const int line = number(in);
            if (line >= 0 && line < main.lstTreatments.count()) main.lstTreatments.click(line);
        } else if (a == "LineDouble") {
            // The click of the double click is the line's own row, just played.
            if (main.lstTreatments.takesInput() && main.lstTreatments.onDblClick)
                main.lstTreatments.onDblClick();
        } else if (a == "Prescribe") {
            main.cboTreatment.setText(in);
            main.cmdPrescribe.click();
        } else if (a == "Diagnosis") {
            // This timer is not one of the three advanceTo drives and has no count in the
            // timeline, so its firing is played as an input at the row's position.
            if (in == "forced")
                main.tmrForceDiagnosisAfterTest.fire();
            else if (in == "cmdChange")
                main.cmdChange.click();
            else
                main.cmdDiagnosis.click();
        } else if (a == "Cancel" || a == "Commit") {
            // A closed screen here means the run has left the recorded course, so the replay stops
            // with a fault instead of passing over the row.
            if (!app.diagnosisScreenLoaded() || !app.diagnosisScreen().visible()) {
                stop(where(row) + " finds the diagnosis screen closed");
                return;
            }
            frmDiagnosis& screen = app.diagnosisScreen();
            if (a == "Cancel") {
                screen.cmdCancel.click();
                return;
            }
            // The first line is the mode and the rest the hypotheses. Mode "1" presses cmdTests
            // and any other cmdDiagnose. Without a newline the whole input is the mode and the
            // hypotheses are empty. They are applied before the click, which is what acts on them.
            const auto newline = in.find('\n');
            const std::string mode = in.substr(0, newline);
            applyHypotheses(
                screen, app.options().chkDiagnoseAll.checked(),
                readHypothesesText(newline == std::string::npos ? std::string()
                                                                : in.substr(newline + 1)));
            (mode == "1" ? screen.cmdTests : screen.cmdDiagnose).click();
        } else if (a == "Tab") {
            // The participant's pick, through the control's own user path, so the replay records
            // it as the program did; the tabs are named by their captions.
            const auto& captions = main.tabOrvex.captions();
            const auto tab = std::find(captions.begin(), captions.end(), in);
            if (tab == captions.end()) {
                stop(where(row) + " names no tab of this program");
                return;
            }
            main.tabOrvex.choose(static_cast<int>(tab - captions.begin()));
        } else if (a == "NextPatient") {
            main.cmdNextPatient.click();
        } else if (a == "Key") {
            int key = 'o';
            // A prompt raised by the key press is answered while keyPress is still running, so the
            // flag has to be up around that call and down again after it.
            yesToModerator = true;
            if (in == "cmdNextPatient")
                main.cmdNextPatient.keyPress(key);
            else
                main.cmdRemove.keyPress(key);
            yesToModerator = false;
        } else {
            stop(where(row) + " is no input this program knows");
        }
    }

    // Plays rows until `done` says the screen they belong to has been left, or the timeline
    // ends. Marks the program writes itself (the login, an episode's start, the options applied
    // without their screen) are passed; an episode's end is reached by its timers when a tick
    // ended it.
    void playRows(const std::function<bool()>& done) {
        // `done` is asked before each row, so no row meant for the next screen is played once this
        // one has closed. When an applied row opened a modal screen, the loop goes on behind the
        // rows that screen used up.
        while (next < session.rows.size() && fault.empty() && !(done && done())) {
            const TimelineRow& row = session.rows[next];
            const std::string& a = row.action;
            if (a == "Login" || a == "Start") {
                reached(row);
                ++next;
            } else if (a == "Options") {
                reached(row);
                ++next;
                frmOptions& options = app.options();
                // With the screen closed, the row is only a mark of options the program applied
                // itself, and clicking start would be an input nobody made.
                if (!options.visible()) continue;
                applyOptionsText(options, row.input);
                options.cmdStart.click();
            } else if (a == "End") {
                // The timer advanceTo must hold back for its final tick: the clock (0) when time
                // ran out, the health timer (1) when the patient was lost or saved, and none (-1)
                // for any other end.
                const int last = row.input == outcome::timeEnd                               ? 0
                                 : row.input == outcome::dead || row.input == outcome::saved ? 1
                                                                                             : -1;
                // An episode that has already ended, through an input or a tick, has no counts
                // left to bring up, so its End row is simply passed.
                if (app.run.episode.running && !reach(row, last)) return;
                reached(row);
                ++next;
            } else {
                // A row that cannot be reached is not applied; reach has set the fault, and that
                // ends the loops further out as well.
                if (!reach(row)) return;
                reached(row);
                ++next;
                apply(row);
            }
        }
    }
};

// The addresses of pace and paceRow are handed over, not their values, so a function assigned to
// them after construction is the one that gets called.
SessionPlayer::SessionPlayer(App& app, const RecordedSession& session, std::uint32_t& ticks)
    : impl_(std::make_unique<Impl>(app, session, ticks, &pace, &paceRow)) {}

// Defined here, where Impl is a complete type, because the unique_ptr has to be able to delete it.
SessionPlayer::~SessionPlayer() = default;

bool SessionPlayer::answerYes(const std::string& prompt) const {
    // Prompts are told apart by their text, so rewording one in the program changes how a replay
    // answers it; a prompt not known here gets No.
    if (prompt == "End current patient and bring up options menu?") return impl_->yesToModerator;
    // Cycling through the patients again: the moderator said Yes when the session went on.
    if (prompt.rfind("Please alert moderator", 0) == 0)
        return impl_->next < impl_->session.rows.size();
    return false;
}

// Takes the place of the person at a modal screen. ReplayHost::showModal calls it with the form
// shown, and the code that opened the form goes on only when this returns, so the form must be
// hidden by then unless an exception ends the session.
void SessionPlayer::onModal(ui::Form& form) {
    Impl& p = *impl_;
    App& app = p.app;
    if (form.name() == "frmLogin") {
        app.login().txtName.setText(p.session.subject);
        app.login().cboType.setText(p.session.setting);
        app.login().cmdOk.click();
    } else if (form.name() == "frmNewSubject") {
        // The registration as SubjectInfo keeps it; the replay compares the row it writes.
        frmNewSubject& screen = app.newSubject();
        const RecordedSession::Registration& r = p.session.registration;
        screen.txtAge.setText(r.age);
        screen.boxMajor.setText(r.major);
        (r.gender == "Male" ? screen.optMale : screen.optFemale).setValue(true);
        screen.txtHistory.setText(r.history);
        screen.btnBegin.click();
    } else if (form.name() == "frmOptions") {
        p.playRows([&] { return !form.visible(); });
        // Still open with every row played and no fault: the recorded program was closed on this
        // screen. Throwing skips whatever the program would do after the screen, which an ordinary
        // return would let it write.
        if (form.visible() && p.fault.empty() && p.next == p.session.rows.size())
            throw SessionEndedInModal{};
        if (form.visible()) {
            p.stop("the options screen was shown where the timeline holds no options");
            app.options().cmdStart.click();
        }
    } else if (form.name() == "frmDiagnosis") {
        p.playRows([&] { return !form.visible(); });
        if (form.visible() && p.fault.empty() && p.next == p.session.rows.size())
            throw SessionEndedInModal{};
        if (form.visible()) {
            p.stop("the diagnosis screen stayed open where the timeline ends");
            form.hide();
        }
    }
    // Also closes a form that no branch above handles, or one that its own button left open.
    if (form.visible()) form.hide();
}

std::string SessionPlayer::play() {
    try {
        // Modal screens opened while the program starts are served by onModal, which may already
        // play rows; the call below takes up the timeline wherever that left it. It passes no
        // `done`, as there is no screen to leave.
        impl_->app.startup.load();
        impl_->playRows(nullptr);
    } catch (const SessionEndedInModal&) {
        // SessionEndedInModal is not a std::exception, so handlers for those let it through to
        // here. It is no failure: without a fault, an empty text is returned.
        return impl_->fault;
    }
    if (impl_->fault.empty() && impl_->next < impl_->session.rows.size())
        impl_->stop("the timeline goes on past " + impl_->where(impl_->session.rows[impl_->next]));
    return impl_->fault;
}

// ---------------------------------------------------------------------------------------------

std::vector<std::string> compareSession(db::Connection& record, db::Connection& replayed,
                                        const RecordedSession& session) {
    // Each call of compare adds at most one entry, because it returns at its first difference.
    // Rows are paired by position, so after one missing row those behind it would mostly be
    // reported for nothing.
    std::vector<std::string> differences;
    // There are two parameter lists because of dataTimeline, where session 3 of the record is
    // session 1 of the replay; the other tables pass the same values twice.
    auto compare = [&](const std::string& table, const std::string& where,
                       const std::vector<db::Value>& recordParams,
                       const std::vector<db::Value>& replayParams, const std::string& order) {
        std::vector<std::string> columns, replayColumns;
        const std::string sql =
            "SELECT * FROM [" + table + "] WHERE " + where + " ORDER BY " + order;
        const auto was = queryRows(record, sql, recordParams, &columns);
        const auto now = queryRows(replayed, sql, replayParams, &replayColumns);
        auto describe = [&](const std::vector<db::Value>& row) {
            std::string text;
            for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) {
                if (columns[c] == "Subject" || columns[c] == "Trial" || columns[c] == "EventID" ||
                    columns[c] == "StateID" || columns[c] == "Step") {
                    text += (text.empty() ? "" : " ") + columns[c] + "=" + row[c].text();
                }
            }
            return text;
        };
        for (std::size_t r = 0; r < std::max(was.size(), now.size()); ++r) {
            const std::string at = table + " row " + std::to_string(r + 1);
            if (r >= was.size()) {
                differences.push_back(at + ": the replay wrote a row the record does not hold (" +
                                      describe(now[r]) + ")");
                return;
            }
            if (r >= now.size()) {
                differences.push_back(at + " (" + describe(was[r]) +
                                      "): recorded, but the replay wrote no such row");
                return;
            }
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (realTimeField(table, columns[c])) continue;
                // Fields are matched by name, since the study's table and the freshly made one
                // need not have the same columns in the same order. A recorded column the replay's
                // table lacks is passed over, and one that only the replay has is not looked at.
                const auto other =
                    std::find(replayColumns.begin(), replayColumns.end(), columns[c]);
                if (other == replayColumns.end()) continue;
                const db::Value& a = was[r][c];
                const db::Value& b =
                    now[r][static_cast<std::size_t>(other - replayColumns.begin())];
                // Values that compare unequal still pass when their texts agree, so a difference
                // in storage type alone is not reported; the isNull test keeps a null from passing
                // for an empty text.
                if (a == b || (a.text() == b.text() && a.isNull() == b.isNull())) continue;
                differences.push_back(at + " (" + describe(was[r]) + "): " + columns[c] +
                                      " recorded \"" + a.text() + "\", replayed \"" + b.text() +
                                      "\"");
                return;
            }
        }
    };
    // One range serves both sides, because the replay has to number its trials as the record did,
    // going on from the earlier trial that ReplayFolder copied.
    const std::vector<db::Value> trials{session.subject, session.firstTrial, session.lastTrial};
    for (const db::TableDescription& table : db::recordedTables()) {
        const std::string name(table.table);
        // The table's own fields decide how it is compared, so a recorded table with Subject and
        // Trial is taken in without being named here.
        bool hasTrial = false, hasSubject = false;
        for (const auto& f : table.fields) {
            hasTrial = hasTrial || f.field == "Trial";
            hasSubject = hasSubject || f.field == "Subject";
        }
        // Tested first because this table has Subject and Trial too. Choosing by session also
        // takes in the login row, whose trial is one below firstTrial and would fall outside the
        // range of trials.
        if (name == "dataTimeline") {
            compare(name, "[Subject] = ? AND [Session] = ?", {session.subject, session.session},
                    {session.subject, 1}, "[Step]");
        } else if (hasTrial && hasSubject) {
            compare(name, "[Subject] = ? AND [Trial] >= ? AND [Trial] <= ?", trials, trials,
                    "rowid");
        } else if (name == "SubjectInfo" && session.newSubject) {
            // Compared only when the session wrote the row itself; otherwise the replay holds a
            // copy taken from the record, and comparing it would show nothing.
            compare(name, "[Subject] = ?", {session.subject}, {session.subject}, "rowid");
        } else if (name == "SubjectSettings" && session.termsDrawn) {
            compare(name, "[Subject] = ? AND [Setting] = ?", {session.subject, session.setting},
                    {session.subject, session.setting}, "rowid");
        }
    }
    return differences;
}

namespace {

// The world outside the screens for a played session: its answers are the session's, and its
// clock moves only with the played timers.
class ReplayHost : public ui::Host {
public:
    // Null before the player is made and again after the play; yes/no prompts then get No, and a
    // modal form is shown and hidden at once.
    SessionPlayer* player = nullptr;
    // SessionPlayer holds a reference to this and moves it in advanceTo; the methods below only
    // read it.
    std::uint32_t ticks = 0;
    std::string station;

    ui::Answer messageBox(const std::string& prompt, ui::Buttons buttons, ui::Icon,
                          const std::string&) override {
        // Kept so that endProgram can name the message that came just before the end.
        last_ = prompt;
        if (buttons != ui::Buttons::YesNo) return ui::Answer::Ok;
        return player && player->answerYes(prompt) ? ui::Answer::Yes : ui::Answer::No;
    }
    void showModal(ui::Form& form) override {
        form.show();
        if (player) player->onModal(form);
        if (form.visible()) form.hide();
    }
    void showModeless(ui::Form& form) override { form.show(); }
    void processEvents() override {}
    // Waiting returns at once and does not move the clock; only the fired timers bring time
    // forward, so the recorded positions stay in step with it.
    void sleep(std::chrono::microseconds) override {}
    void waitResponsive(std::chrono::milliseconds) override {}
    // Must not return to the program, so it throws; replaySession turns the exception into the
    // session's fault text.
    [[noreturn]] void endProgram() override {
        throw LabError("the program ended after the message: " + last_);
    }
    std::uint32_t tickCount() override { return ticks; }
    // Local time and UTC are both worked out from `ticks`, so they move together with the tick
    // count.
    DateTime now() override { return ui::scriptedDateTime(ticks); }
    std::chrono::system_clock::time_point utcNow() override { return ui::scriptedUtc(ticks); }
    std::string stationName() override { return station; }

private:
    std::string last_;
};

}  // namespace

ReplayOutcome replaySession(db::Connection& record, const RecordedSession& session) {
    ReplayOutcome outcome;
    if (!session.notReplayable.empty()) {
        outcome.replayable = false;
        return outcome;
    }
    // Lives until the function returns, because the comparison below still reads its database
    // after the played program is gone.
    ReplayFolder rebuilt(record, session);
    std::string fault;
    {
        // The block ends the life of the program's objects before the rows are read back. The host
        // is declared first, so it is destroyed last and outlives the database and the app that
        // were given it.
        ReplayHost host;
        host.station = session.station;
        Random random(session.seed);
        db::Database database(rebuilt.backend(), host);
        App app(host, database, random, rebuilt.folder());
        app.run.conditions.source = session.source;
        SessionPlayer player(app, session, host.ticks);
        // The host and the player need each other: the player takes the host's ticks, and the host
        // passes prompts and modal screens to the player. The link can be made only now and is cut
        // after the play, so that nothing done while the app is destroyed reaches a player already
        // gone.
        host.player = &player;
        try {
            fault = player.play();
        } catch (const std::exception& e) {
            // An exception ends the play but not the comparison, so the rows written up to that
            // point are still held against the record.
            fault = std::string("the replay stopped: ") + e.what();
        }
        host.player = nullptr;
    }
    withConnection(rebuilt.backend(), true, [&](db::Connection& replayed) {
        outcome.differences = compareSession(record, replayed, session);
    });
    // The fault stands in front of the row differences, which may only follow from it. It also
    // keeps `same` false when no row differs.
    if (!fault.empty()) outcome.differences.insert(outcome.differences.begin(), fault);
    outcome.same = outcome.differences.empty();
    return outcome;
}

int replayCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) throw UsageError("unexpected " + args.positional[0]);
    SessionFilter filter;
    if (args.has("subject")) filter.subjects = args.values("subject");
    if (args.has("setting")) filter.settings = args.values("setting");
    if (args.has("trial"))
        for (const std::string& text : args.values("trial")) {
            std::size_t used = 0;
            int trial = -1;
            try {
                trial = std::stoi(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // `used` finds text behind the number: "12a" reads as 12 with two of three characters
            // used, and is refused. When stoi throws, as it does for an empty text or a number too
            // large, `trial` is still -1 and is refused by the second test.
            if (used != text.size() || trial < 1) throw UsageError("--trial takes a trial number");
            filter.trials.push_back(trial);
        }
    Study study(folder, args.has("db") ? fs::absolute(args.value("db")) : fs::path());
    // Sessions are chosen by the names as stored; a name the study does not hold is an error.
    withConnection(study.backend(), true, [&](db::Connection& record) {
        // "p1" becomes the stored "P1", which the exact comparison in findSessions needs. An empty
        // list stays empty and so filters nothing. An unknown name throws here, before any session
        // is played or printed.
        filter.subjects = chosenSubjects(record, filter.subjects);
        filter.settings = chosenSettings(record, filter.settings);
    });
    bool differs = false;
    int count = 0;
    withConnection(study.backend(), true, [&](db::Connection& record) {
        const auto sessions = findSessions(record, filter);
        for (const RecordedSession& session : sessions) {
            ++count;
            // Gives a line such as "P1 session 2 (Demo, trials 5-7): ", with a single number when
            // the first and last trial are the same.
            const std::string name =
                session.subject +
                (session.session > 0 ? " session " + std::to_string(session.session) : "") + " (" +
                session.setting + ", trials " + std::to_string(session.firstTrial) +
                (session.lastTrial != session.firstTrial ? "-" + std::to_string(session.lastTrial)
                                                         : "") +
                "): ";
            const ReplayOutcome outcome = replaySession(record, session);
            if (!outcome.replayable) {
                c.out << name << "not replayable: " << session.notReplayable << "\n";
            } else if (outcome.same) {
                c.out << name << "same\n";
            } else {
                // Only a difference changes the exit code; sessions that cannot be replayed, or no
                // matching session at all, still end in exitSuccess.
                differs = true;
                c.out << name << "differs\n";
                for (const std::string& line : outcome.differences) c.out << "  " << line << "\n";
            }
        }
    });
    if (count == 0) c.out << "No recorded session matches.\n";
    return differs ? exitFinding : exitSuccess;
}

}  // namespace orvex::lab
