/*
 * Turns a study into three analysis-ready CSV files: one row per trial, one per hypothesis of a
 * commit and one per event. Each file is built the same way: its columns are described, its rows
 * are collected in the same column order, and both go to writeFile. Values come from two sources,
 * the stored rows read here and the results of analyseStudy, joined by subject and trial number.
 * The trials must be built first, because they fill the start times and the set of chosen trials
 * that the commits and events rely on. The descriptions and row counts are handed back in
 * TidyFiles, which also owns the text the descriptions point to.
 */
#include "lab/tidy.h"
#include "run/limits.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "core/convert.h"
#include "database/csv.h"
#include "lab/analysis.h"
#include "lab/study.h"
#include "scenario/modDisease.h"

namespace orvex::lab {

namespace fs = std::filesystem;

namespace {

using T = db::FieldType;
using Key = std::pair<std::string, std::int64_t>;

// These formats are passed to Describer::add, which stores the view without copying; as constants
// they outlive every description that uses them.
constexpr std::string_view isoUtc = "YYYY-MM-DDThh:mm:ss.sssZ (UTC)";
constexpr std::string_view probability = "probability 0..1";
constexpr std::string_view yesNo = "1 yes, 0 no";

// A table description whose names live in `files`.
class Describer {
public:
    explicit Describer(TidyFiles& files) : files_(files) {}

    // Table descriptions hold string views, so text built at run time needs an owner. The returned
    // view is valid only while files_.text lives and leaves the string where it is.
    std::string_view keep(std::string text) { return files_.text.emplace_back(std::move(text)); }

    // The name and the meaning are copied into the owned text, but `format` is stored as it comes:
    // pass a literal or a constant, not a temporary string.
    void add(db::TableDescription& table, std::string name, T type, std::string meaning,
             std::string_view format = "") {
        table.fields.push_back({keep(std::move(name)), type, keep(std::move(meaning)), format});
    }

private:
    TidyFiles& files_;
};

// Null and empty text both become null, so that a value that was not recorded is not exported as
// 0.
db::Value numberOrNone(const db::Value& text) {
    if (text.isNull() || text.text().empty()) return {};
    return leadingNumber(text.text());
}

db::Value optionalNumber(const std::optional<double>& v) { return v ? db::Value(*v) : db::Value(); }

// "hh:mm" of the simulated clock's length, "m:ss" of the real one, as seconds.
db::Value seconds(const db::Value& text, int firstUnit) {
    // The second part counts in sixtieths of the first unit. With firstUnit 3600, "01:30" gives 1
    // * 3600 + 30 * 60 = 5400; with firstUnit 60, "2:05" gives 2 * 60 + 5 * 1 = 125. Text without
    // a colon gives null.
    const std::string t = text.text();
    const auto colon = t.find(':');
    if (t.empty() || colon == std::string::npos) return {};
    const auto first = static_cast<std::int64_t>(leadingNumber(t.substr(0, colon)));
    const auto second = static_cast<std::int64_t>(leadingNumber(t.substr(colon + 1)));
    return db::Value(first * firstUnit + second * (firstUnit / 60));
}

// Fractions of a second are kept, and the result is negative when `to` lies before `from`. Nothing
// is returned when either text cannot be parsed.
std::optional<double> secondsBetween(const std::string& from, const std::string& to) {
    const auto a = parseUtcText(from), b = parseUtcText(to);
    if (!a || !b) return std::nullopt;
    return std::chrono::duration<double>(*b - *a).count();
}

std::vector<std::string> headerOf(const db::TableDescription& table) {
    std::vector<std::string> header;
    for (const auto& f : table.fields) header.emplace_back(f.field);
    return header;
}

// The rows of `table`; with `forSpreadsheet`, text cells as the raw files guard them.
void writeFile(const fs::path& path, const db::TableDescription& table,
               std::vector<std::vector<db::Value>>& rows, bool forSpreadsheet) {
    // Binary mode keeps the platform from translating the line ends the CSV writer puts out.
    std::ofstream out(path, std::ios::binary);
    db::CsvWriter csv(out);
    csv.row(headerOf(table));
    for (auto& row : rows) {
        // Guards the cells in place, so the caller's rows are changed afterwards; only their
        // number is used after this. Nulls are left alone and so stay distinct from empty text,
        // and numeric columns are not touched.
        if (forSpreadsheet)
            for (std::size_t f = 0; f < row.size() && f < table.fields.size(); ++f)
                if (table.fields[f].type == T::Text && !row[f].isNull())
                    row[f] = db::spreadsheetText(db::valueText(row[f]));
        csv.row(row);
    }
    // Closing comes before the check because buffered data may only reach the disk now; a full
    // disk would otherwise go unnoticed.
    out.close();
    if (!out) throw LabError("Cannot write " + path.string() + ".");
}

}  // namespace

// Writes trials.csv, commits.csv and events.csv into `folder` and fills `files` with their
// descriptions and row counts. `files` gets its tables and counts only at the end, so after an
// exception it holds no tables, though files already written stay on disk.
void writeTidyFiles(db::Connection& connection, const fs::path& folder, const ExportChoice& choice,
                    TidyFiles& files) {
    files = {};
    Describer describe(files);
    const StudyAnalysis study = analyseStudy(connection, choice);

    // The trials' own rows and their conditions, in the order the analysis has them.
    const db::TableDescription& trialTable = *db::findTable("dataTrial");
    // The condition columns are taken from the table description rather than listed here, so a new
    // option reaches trials.csv by itself. Subject and Trial are left out because the trial's own
    // row supplies them.
    const db::TableDescription& conditionTable = *db::findTable("dataConditions");
    std::vector<std::string_view> conditionFields;  // the options and the run, without the key
    for (const auto& f : conditionTable.fields)
        if (f.field != "Subject" && f.field != "Trial") conditionFields.push_back(f.field);
    // Builds a list such as "t.[Subject], ..., k.[Setting]": first the fields of dataTrial, then
    // the condition fields. The lookup `at` below counts on exactly this order.
    std::string select;
    for (const auto& f : trialTable.fields)
        select += (select.empty() ? "t.[" : ", t.[") + std::string(f.field) + "]";
    for (std::string_view f : conditionFields) select += ", k.[" + std::string(f) + "]";
    // The same choice drives the analysis above and this query, so that each analysed trial finds
    // its stored row.
    const TrialFilter filter = chosenTrials(choice);
    // Keyed by subject and trial number. Should a key come twice, emplace keeps the first row and
    // ignores the later one.
    std::map<Key, std::vector<db::Value>> stored;
    {
        // The left join keeps a trial that has no conditions row; its condition columns are then
        // null.
        auto statement = connection.query(
            "SELECT " + select +
                " FROM [dataTrial] t LEFT JOIN [dataConditions] k ON k.[Subject] = t.[Subject] "
                "AND k.[Trial] = t.[Trial]" +
                (filter.sql.empty() ? "" : " WHERE " + filter.sql) + " ORDER BY t.rowid",
            filter.params);
        // The key is read by position: Subject is column 0 and Trial column 4 of dataTrial.
        // Reordering the fields of that table description breaks this without a compile error.
        std::vector<db::Value> row;
        while (statement->step(row)) stored.emplace(Key{row[0].text(), row[4].integer()}, row);
    }
    // Finds a value by field name, trial fields first and then conditions, whose values start at
    // index trialTable.fields.size(). A name found in neither is a programming error and throws.
    // The reference points into `row` and must not outlive it.
    auto at = [&](const std::vector<db::Value>& row, std::string_view field) -> const db::Value& {
        for (std::size_t i = 0; i < trialTable.fields.size(); ++i)
            if (trialTable.fields[i].field == field) return row[i];
        for (std::size_t i = 0; i < conditionFields.size(); ++i)
            if (conditionFields[i] == field) return row[trialTable.fields.size() + i];
        throw std::logic_error("no field " + std::string(field));
    };

    // The number of symptom columns follows the widest trial in the export. With trials of 6 and 8
    // symptom rows the file has S1 to S8, and the first trial leaves its S7 and S8 cells empty.
    std::size_t symptoms = 0;
    for (const TrialAnalysis& t : study.trials) symptoms = std::max(symptoms, t.present.size());
    const int diseases = maxDiseases;

    // trials.csv
    db::TableDescription trials{"trials", "one row per trial, ready for analysis", {}};
    // The order of these descriptions is the column order of the file. The values pushed for each
    // trial further down follow it one by one, so a column added, moved or removed here needs the
    // same change there.
    describe.add(trials, "Subject", T::Text, "the participant's login name (dataTrial.Subject)");
    describe.add(trials, "Trial", T::Integer, "episode number (dataTrial.Trial)");
    for (std::string_view f : conditionFields) {
        const db::FieldDescription& field = *conditionTable.find(f);
        // Copied field by field without keep(), as these views come from the program's own table
        // description and not from text built here.
        trials.fields.push_back({field.field, field.type, field.meaning, field.format});
        trials.fields.back().levels = field.levels;
        trials.fields.back().pattern = field.pattern;
    }
    describe.add(trials, "PatientID", T::Integer, "the patient's position in tblPatients",
                 "1-based");
    describe.add(trials, "Date", T::Date, "date the episode started (station's calendar)",
                 "YYYY-MM-DD");
    describe.add(trials, "StartUtc", T::Text, "when the episode started", isoUtc);
    describe.add(trials, "EndUtc", T::Text, "when the episode ended; empty while started", isoUtc);
    describe.add(trials, "Completed", T::YesNo, "the episode ended and was scored", yesNo);
    describe.add(trials, "Result", T::Text, "how the episode ended; empty while started");
    // The allowed values come from dataTrial's own description, so the two cannot drift apart.
    trials.fields.back().levels = trialTable.find("Result")->levels;
    describe.add(trials, "Saved", T::YesNo, "the patient was saved; empty while started", yesNo);
    describe.add(trials, "SimSeconds", T::Integer,
                 "simulated time the episode took; empty while started", "seconds");
    describe.add(trials, "RealSeconds", T::Integer,
                 "real time the episode took; empty while started", "seconds");
    describe.add(trials, "EndHealth", T::Number,
                 "the patient's health at the end; empty while started", "0.0..100.0");
    describe.add(trials, "Tests", T::Integer, "tests ordered", "count");
    describe.add(trials, "Diagnoses", T::Integer, "diagnoses committed", "count");
    describe.add(trials, "Treatments", T::Integer, "treatments prescribed", "count");
    describe.add(trials, "ScoreBefore", T::Number,
                 "running score before the episode; empty without its conditions", "points");
    describe.add(trials, "ScoreAfter", T::Number,
                 "running score after the episode's scoring; empty while started", "points");
    describe.add(trials, "Penalty", T::Number, "the episode's belief penalty", "points");
    describe.add(trials, "Disease", T::Text, "the patient's disease, by the participant's name");
    describe.add(trials, "DiseasePosition", T::Integer,
                 "the position (D1..D4) of the patient's disease; empty when its name is none "
                 "of the participant's",
                 "1-based");
    describe.add(trials, "GuessBelief", T::Number,
                 "feedback: belief in the diagnosed disease; empty without a commit", probability);
    describe.add(trials, "DiseaseBelief", T::Number, "feedback: belief in the actual disease",
                 probability);
    describe.add(trials, "pGuess", T::Number,
                 "feedback: probability of the diagnosed disease; empty without a commit",
                 probability);
    describe.add(trials, "pDisease", T::Number,
                 "feedback: probability of the actual disease given the whole pattern, as "
                 "shown (two decimals)",
                 probability);
    // Unlike the symptoms, the disease columns have a fixed number, so their layout does not
    // depend on which trials are exported. The four columns of each position stand together, in
    // the order the value loop below pushes them.
    for (int d = 1; d <= diseases; ++d) {
        const std::string D = "D" + std::to_string(d);
        describe.add(trials, D + "Name", T::Text,
                     "the participant's name of disease position " + D +
                         "; empty where the scenario has fewer diseases");
        describe.add(trials, D + "Belief", T::Number,
                     "belief in " + D +
                         " at the last commit (0 when no hypothesis named it); "
                         "empty without a commit",
                     probability);
        describe.add(trials, D + "Posterior", T::Number,
                     "probability of " + D +
                         " given the patient's whole symptom pattern, tested or not; empty "
                         "when the scenario the trial ran on is not known",
                     probability);
        describe.add(trials, D + "PosteriorSeen", T::Number,
                     "probability of " + D +
                         " given the test results shown by the episode's end; empty when not "
                         "known (rows recorded before results' minutes were kept)",
                     probability);
    }
    // Five columns for each symptom row, again matched by position with the value loop below. S1
    // in a heading is index 0 in the analysis.
    for (std::size_t s = 1; s <= symptoms; ++s) {
        const std::string S = "S" + std::to_string(s);
        describe.add(trials, S + "Name", T::Text,
                     "the participant's name of symptom row " + S +
                         " (and its test); empty "
                         "where the scenario has "
                         "fewer rows");
        describe.add(trials, S + "Present", T::YesNo,
                     "the patient has symptom " + S + "; empty where there is no such row", yesNo);
        describe.add(trials, S + "Ordered", T::YesNo,
                     "the test of " + S + " was ordered; empty where there is no such row", yesNo);
        describe.add(trials, S + "Result", T::YesNo,
                     "the result of the test of " + S + ", 1 Present; empty when not ordered",
                     yesNo);
        describe.add(trials, S + "Seen", T::YesNo,
                     "the result of the test of " + S +
                         " had been shown by the episode's end; empty where there is no such "
                         "row",
                     yesNo);
    }
    trials.primaryKey = {"Subject", "Trial"};
    // Trials refer back to the raw table they come from, while commits and events refer to this
    // trials file.
    trials.foreignKeys = {{{"Subject", "Trial"}, "dataTrial", {"Subject", "Trial"}}};

    std::vector<std::vector<db::Value>> trialRows;
    // Filled while the trials are walked and read again for commits and events: the start time
    // turns a time stamp into seconds since the start, and the set limits the events to exported
    // trials.
    std::map<Key, std::string> startUtc;
    std::set<Key> chosen;
    for (const TrialAnalysis& t : study.trials) {
        const Key key{t.subject, t.trial};
        chosen.insert(key);
        // Throws if the analysis has a trial that the query above did not return, rather than
        // writing a row with made-up blanks.
        const std::vector<db::Value>& row = stored.at(key);
        startUtc[key] = at(row, "StartUtc").text();
        // A result is written only when the episode ends, so an empty one marks a trial merely
        // started. The end values below are then exported as null, because whatever the start row
        // holds in them is no outcome.
        const bool completed = !at(row, "Result").text().empty();
        std::vector<db::Value> out{t.subject, t.trial};
        for (std::string_view f : conditionFields) out.push_back(at(row, f));
        out.push_back(at(row, "PatientID"));
        out.push_back(at(row, "Date"));
        out.push_back(at(row, "StartUtc"));
        out.push_back(at(row, "EndUtc"));
        out.push_back(completed);
        out.push_back(completed ? at(row, "Result") : db::Value());
        out.push_back(completed ? db::Value(at(row, "Saved").integer() == 1) : db::Value());
        // The simulated clock is "hh:mm" and the real one "m:ss", hence the different first units.
        out.push_back(completed ? seconds(at(row, "SimTime"), 3600) : db::Value());
        out.push_back(completed ? seconds(at(row, "ActualTime"), 60) : db::Value());
        out.push_back(completed ? at(row, "EndHealth") : db::Value());
        out.push_back(at(row, "Tests"));
        out.push_back(at(row, "Diagnoses"));
        out.push_back(at(row, "Treatments"));
        // The start row holds the score before the episode until its end replaces it; the
        // conditions keep the score the episode started from.
        out.push_back(completed ? at(row, "InitScore") : at(row, "Score"));
        out.push_back(completed ? at(row, "Score") : db::Value());
        out.push_back(at(row, "Penalty"));
        out.push_back(at(row, "Disease"));
        // The analysis counts positions from 0 and gives a negative one when the disease name is
        // not among the participant's. Index 0 becomes position 1, and -1 becomes null.
        out.push_back(t.actual >= 0 ? db::Value(t.actual + 1) : db::Value());
        // These are stored as text, which may be empty; they are turned into numbers so that the
        // columns hold what their descriptions say.
        for (const char* f : {"GuessBelief", "DiseaseBelief", "pGuess", "pDisease"})
            out.push_back(numberOrNone(at(row, f)));
        // Each list is checked against its own length, because names may be known where beliefs or
        // posteriors are not. In a trial of two diseases the cells from D3 on are null, yet they
        // are still pushed, which keeps later columns in place.
        for (int d = 0; d < diseases; ++d) {
            const auto i = static_cast<std::size_t>(d);
            out.push_back(i < t.diseaseNames.size() ? db::Value(t.diseaseNames[i]) : db::Value());
            out.push_back(i < t.finalBelief.size() ? optionalNumber(t.finalBelief[i])
                                                   : db::Value());
            out.push_back(i < t.posteriorWhole.size() ? db::Value(t.posteriorWhole[i])
                                                      : db::Value());
            out.push_back(i < t.posteriorSeen.size() ? db::Value(t.posteriorSeen[i]) : db::Value());
        }
        for (std::size_t s = 0; s < symptoms; ++s) {
            // Decides whether the trial has this symptom row at all. `ordered`, `result` and
            // `seen` are indexed on the strength of this one check, so they must be at least as
            // long as `present`; only the names are checked separately.
            const bool row_ = s < t.present.size();
            out.push_back(s < t.symptomNames.size() ? db::Value(t.symptomNames[s]) : db::Value());
            out.push_back(row_ ? db::Value(bool(t.present[s])) : db::Value());
            out.push_back(row_ ? db::Value(bool(t.ordered[s])) : db::Value());
            // Null means there is no result to report, which differs from 0, a test that came out
            // not present.
            out.push_back(row_ && t.result[s] ? db::Value(*t.result[s]) : db::Value());
            // Only whether a result was shown is exported here, not which one: a test ordered but
            // not yet shown at the end gives 0.
            out.push_back(row_ ? db::Value(t.seen[s].has_value()) : db::Value());
        }
        trialRows.push_back(std::move(out));
    }
    writeFile(folder / "trials.csv", trials, trialRows, choice.forSpreadsheet);

    // commits.csv
    db::TableDescription commits{
        "commits", "one row per hypothesis of each diagnosis commit, ready for analysis", {}};
    describe.add(commits, "Subject", T::Text, "the participant's login name");
    describe.add(commits, "Trial", T::Integer, "episode number");
    describe.add(commits, "Setting", T::Text, "the scenario");
    describe.add(commits, "Commit", T::Integer, "the diagnosis state number", "1-based");
    describe.add(commits, "LastCommit", T::YesNo, "the episode's last commit", yesNo);
    describe.add(commits, "Order", T::Integer, "row of the hypothesis on the diagnosis screen",
                 "1-based");
    describe.add(commits, "Disease", T::Text, "the disease the hypothesis names");
    describe.add(commits, "DiseasePosition", T::Integer,
                 "its position D1..D4; empty when the name is none of the participant's",
                 "1-based");
    describe.add(commits, "Belief", T::Number, "the stated belief", probability);
    describe.add(commits, "PosteriorSeen", T::Number,
                 "probability of the disease given the test results shown by the commit; empty "
                 "when not known",
                 probability);
    describe.add(commits, "Actual", T::YesNo, "the hypothesis names the patient's disease", yesNo);
    describe.add(commits, "TestsSeen", T::Integer, "test results shown by the commit", "count");
    describe.add(commits, "SimMinutes", T::Integer,
                 "simulated minutes of the episode at the commit; empty when not known", "minutes");
    describe.add(commits, "RealSeconds", T::Number,
                 "real seconds from the episode's start to the commit; empty when not known",
                 "seconds");
    describe.add(commits, "TimeUtc", T::Text, "when the commit was made", isoUtc);
    commits.primaryKey = {"Subject", "Trial", "Commit", "Order"};
    commits.foreignKeys = {{{"Subject", "Trial"}, "trials", {"Subject", "Trial"}}};
    std::vector<std::vector<db::Value>> commitRows;
    // One commit gives as many rows as it has hypotheses, which is why Order belongs to the
    // primary key. The values stand in the order of the descriptions above, with null for each
    // optional the analysis left unset and for an empty time.
    for (const CommitHypothesis& h : study.commits) {
        const auto real = secondsBetween(startUtc[{h.subject, h.trial}], h.timeUtc);
        commitRows.push_back({h.subject, h.trial, h.setting, h.commit, h.lastCommit, h.order,
                              h.disease, h.position >= 0 ? db::Value(h.position + 1) : db::Value(),
                              h.belief, optionalNumber(h.posteriorSeen), h.actual, h.testsSeen,
                              h.simMinutes ? db::Value(*h.simMinutes) : db::Value(),
                              optionalNumber(real),
                              h.timeUtc.empty() ? db::Value() : db::Value(h.timeUtc)});
    }
    writeFile(folder / "commits.csv", commits, commitRows, choice.forSpreadsheet);

    // events.csv
    const db::TableDescription& eventTable = *db::findTable("dataEvents");
    db::TableDescription events{"events", "the event log, ready for analysis", {}};
    describe.add(events, "Subject", T::Text, "the participant's login name");
    describe.add(events, "Trial", T::Integer, "episode number");
    describe.add(events, "EventID", T::Text, "key of the event (dataEvents.EventID)");
    describe.add(events, "Number", T::Integer, "the event's number in the episode", "1-based");
    describe.add(events, "Action", T::Text, "what the participant did");
    events.fields.back().levels = eventTable.find("Action")->levels;
    describe.add(events, "ActionNum", T::Integer, "ordinal of this kind of action in the episode");
    describe.add(events, "Input", T::Text, "what the action was applied to");
    describe.add(events, "Output", T::YesNo,
                 "the action's outcome: test Present, treatment healing", yesNo);
    describe.add(events, "DiagnosisID", T::Text, "the diagnosis state in force");
    describe.add(events, "Health", T::Number, "the patient's health at the action", "0.0..100.0");
    describe.add(events, "SimMinutes", T::Integer,
                 "simulated minutes of the episode at the action; empty when not known", "minutes");
    describe.add(events, "RealSeconds", T::Number,
                 "real seconds from the episode's start to the action; empty when not known",
                 "seconds");
    describe.add(events, "TimeUtc", T::Text, "when the action happened", isoUtc);
    events.primaryKey = {"Subject", "Trial", "EventID"};
    events.foreignKeys = {{{"Subject", "Trial"}, "trials", {"Subject", "Trial"}}};
    std::vector<std::vector<db::Value>> eventRows;
    {
        // Reads the whole event table, whatever the choice; the selection happens in the loop. The
        // row indexes used below follow this column list.
        auto statement = connection.query(
            "SELECT [Subject], [Trial], [EventID], [Action], [ActionNum], [Input], [Output], "
            "[DiagnosisID], [Health], [SimMinutes], [TimeUtc] FROM [dataEvents] ORDER BY rowid",
            {});
        std::vector<db::Value> row;
        while (statement->step(row)) {
            const Key key{row[0].text(), row[1].integer()};
            // Drops events without a subject and those of trials that are not in trials.csv, so
            // that each exported event refers to an existing trial row.
            if (row[0].isNull() || !chosen.count(key)) continue;
            // The number is taken from the event's key; when that yields none above 0, the cell
            // stays null.
            const std::int64_t n = eventNumber(row[2].text());
            const db::Value number = n > 0 ? db::Value(n) : db::Value();
            const auto real = secondsBetween(startUtc[key], row[10].text());
            // Output is converted to a yes/no value and Health from text to a number; the other
            // stored columns pass through as they are. The computed number and real seconds are
            // slotted in at their described places.
            eventRows.push_back({row[0], row[1], row[2], number, row[3], row[4], row[5],
                                 db::Value(row[6].boolean()), row[7], numberOrNone(row[8]), row[9],
                                 optionalNumber(real), row[10]});
        }
    }
    writeFile(folder / "events.csv", events, eventRows, choice.forSpreadsheet);

    // The counts stand in the same order as the tables pushed below, so index 0 is trials, 1
    // commits and 2 events in both. The descriptions are moved only now, after writeFile has used
    // them for the headings.
    files.rows = {static_cast<long long>(trialRows.size()),
                  static_cast<long long>(commitRows.size()),
                  static_cast<long long>(eventRows.size())};
    files.tables.push_back(std::move(trials));
    files.tables.push_back(std::move(commits));
    files.tables.push_back(std::move(events));
}

}  // namespace orvex::lab
