/*
 * Builds the analysis of a study by reading its recorded tables and joining them in memory. The
 * chosen trials are read first, and their Subject and Trial keys decide which rows of the later
 * tables count. Tests, diagnosis events and hypotheses are then gathered into maps under the same
 * key. A last loop takes each trial in recorded order, finds the scenario content it ran on, and
 * computes the posteriors from the whole pattern, from the tests seen by its end and from those
 * seen at each commit. Where the scenario or the minutes are not known, the values that depend on
 * them stay empty and the rest is still filled in.
 */
#include "lab/analysis.h"
#include "run/limits.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "database/case_fold.h"
#include "diagnosis/posterior.h"
#include "lab/scenario_content.h"
#include "lab/study.h"
#include "run/limits.h"
#include "scenario/modDisease.h"

namespace orvex::lab {

namespace fs = std::filesystem;

// For a test ordered by event 5 and shown in minute 30, event 6 of minute 30 has seen the result,
// while event 5 itself and an event of minute 29 have not. A test without a shown minute counts as
// not seen.
bool resultSeenAt(std::optional<std::int64_t> shown, std::int64_t ordered, std::int64_t at,
                  std::int64_t event) {
    return shown && *shown <= at && event > ordered;
}

// "A_B_12" gives 12. A key without an underscore, or with anything but digits after the last one,
// gives 0, which resultSeenAt places before every event numbered from 1.
std::int64_t eventNumber(const std::string& eventId) {
    const auto underscore = eventId.rfind('_');
    if (underscore == std::string::npos) return 0;
    std::int64_t n = 0;
    for (std::size_t i = underscore + 1; i < eventId.size(); ++i) {
        if (eventId[i] < '0' || eventId[i] > '9') return 0;
        n = n * 10 + (eventId[i] - '0');
    }
    return n;
}

namespace {

using Key = std::pair<std::string, std::int64_t>;  // Subject, Trial

// Keeps a missing minute apart from minute 0, which is a real time.
std::optional<std::int64_t> wholeOrNone(const db::Value& v) {
    if (v.isNull()) return std::nullopt;
    return v.integer();
}

// One row of dataGetTests. The position is stored as recorded and checked against the number of
// symptom rows only where it is used.
struct TestRow {
    int position = 0;  // 1-based
    bool present = false;
    std::optional<std::int64_t> shown;
    std::int64_t ordered = 0;  // number of its Testing event
};

struct Hypothesis {
    int order = 0;
    std::string guess;
    // In percent as recorded; it is divided by 100 on the way out.
    int belief = 0;
};

struct Commit {
    // Starts as the event's ActionNum and is replaced by the Number of its hypotheses once those
    // are read, so a commit without hypotheses keeps the ActionNum.
    int number = 0;
    std::string eventId;
    std::optional<std::int64_t> simMinutes;
    std::string timeUtc;
    std::vector<Hypothesis> hypotheses;
};

// The scenario contents the trials ran on, each read once: from the files dataScenarioContent
// keeps under its checksum, or, for trials recorded without one, the study's present tables.
class Contents {
public:
    explicit Contents(db::Connection& connection) : connection_(connection) {}

    // Null means the content could not be read. The null is cached too, so a bad checksum is tried
    // once and not again for each trial. The pointer stays valid as long as this object, because
    // the map owns the content through a unique_ptr.
    const ScenarioContent* of(const std::string& checksum) {
        auto found = byChecksum_.find(checksum);
        if (found != byChecksum_.end()) return found->second.get();
        auto& slot = byChecksum_[checksum];
        slot = checksum.empty() ? present() : stored(checksum);
        return slot.get();
    }

private:
    std::unique_ptr<ScenarioContent> present() {
        return std::make_unique<ScenarioContent>(readScenario(connection_));
    }

    // Writes the recorded files into a temporary folder of their own, because readScenarioFiles
    // reads from a folder, and gives null when there are none or they have errors. The process id
    // and the counter keep two processes, or two calls in one, from sharing a folder.
    std::unique_ptr<ScenarioContent> stored(const std::string& checksum) {
        static std::atomic<int> counter{0};
        const fs::path folder =
            fs::temp_directory_path() /
            ("orvex-analysis-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ignored;
        // A folder left by an earlier process with the same id could add its files to this
        // content.
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
        // Removes the folder on every way out of the function, exceptions included. The error_code
        // form keeps the destructor from throwing while another exception is under way.
        struct Cleanup {
            fs::path folder;
            ~Cleanup() {
                std::error_code ignored;
                fs::remove_all(folder, ignored);
            }
        } cleanup{folder};
        auto statement = connection_.query(
            "SELECT [Name], [Content] FROM [dataScenarioContent] WHERE [Checksum] = ? ORDER BY "
            "rowid",
            {checksum});
        std::vector<db::Value> row;
        int tables = 0;
        while (statement->step(row)) {
            const std::string name = row[0].text();
            // Only the tables' files: a plain name, nothing that reaches out of the folder.
            if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
                name.rfind("tbl", 0) != 0)
                continue;
            // Binary mode keeps the bytes as they were recorded. The stream closes at the end of
            // each round, so the files are complete before they are read back.
            std::ofstream out(folder / name, std::ios::binary);
            const auto& storage = row[1].storage();
            // The content may arrive as bytes or as text, and both are written unchanged.
            out << (std::holds_alternative<db::Bytes>(storage) ? std::get<db::Bytes>(storage).data
                                                               : row[1].text());
            ++tables;
        }
        if (tables == 0) return nullptr;
        auto content = std::make_unique<ScenarioContent>();
        if (hasErrors(readScenarioFiles(folder, *content))) return nullptr;
        return content;
    }

    // Borrowed: the connection must outlive this object.
    db::Connection& connection_;
    std::map<std::string, std::unique_ptr<ScenarioContent>> byChecksum_;
};

// Gives a 0-based index, unlike the 1-based positions of the test rows, and -1 when the name is
// missing. The comparison is exact, and the first of two equal names wins.
int positionOf(const std::vector<std::string>& names, const std::string& name) {
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

}  // namespace

StudyAnalysis readStudyAnalysis(db::Connection& connection, const ExportChoice& choice) {
    connection.execute("BEGIN");
    try {
        StudyAnalysis study = analyseStudy(connection, choice);
        connection.execute("COMMIT");
        return study;
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error that caused it.
        try {
            connection.execute("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

// Trials, disease and testResults grow together, so one index serves all three, and index gives
// that number for a key.
StudyAnalysis analyseStudy(db::Connection& connection, const ExportChoice& choice) {
    StudyAnalysis study;
    const TrialFilter filter = chosenTrials(choice);
    std::map<Key, std::size_t> index;
    std::vector<std::string> disease, testResults;
    {
        // The subquery keeps a trial that has no row in dataConditions, where an inner join would
        // drop it.
        auto statement = connection.query(
            "SELECT t.[Subject], t.[Trial], t.[Setting], t.[Disease], t.[TestResults], "
            "(SELECT k.[ScenarioChecksum] FROM [dataConditions] k WHERE k.[Subject] = "
            "t.[Subject] AND k.[Trial] = t.[Trial]) FROM [dataTrial] t" +
                (filter.sql.empty() ? "" : " WHERE " + filter.sql) + " ORDER BY t.rowid",
            filter.params);
        std::vector<db::Value> row;
        while (statement->step(row)) {
            TrialAnalysis trial;
            trial.subject = row[0].text();
            trial.trial = row[1].integer();
            trial.setting = row[2].text();
            trial.checksum = row[5].text();
            Key key{trial.subject, trial.trial};
            if (index.count(key)) continue;  // a second row of one episode adds nothing
            index[key] = study.trials.size();
            // Filled only after the check for a repeated key; a push before it would shift the
            // later trials against their diseases and patterns.
            disease.push_back(row[3].text());
            testResults.push_back(row[4].text());
            study.trials.push_back(std::move(trial));
        }
    }

    // The participants' names of the positions, looked up as the login looks them up.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> orders;
    // Subjects are matched with folded case, settings exactly. emplace keeps the first order found
    // for a pair and ignores later ones.
    for (const StoredOrders& stored : readStoredOrders(connection))
        orders.emplace(std::pair{db::foldCase(stored.subject), stored.setting},
                       std::pair{stored.diseaseOrder, stored.testOrder});

    std::map<Key, std::vector<TestRow>> tests;
    {
        auto statement = connection.query(
            "SELECT [Subject], [Trial], [Position], [Result], [ShownMinutes], [EventID] FROM "
            "[dataGetTests] WHERE [Subject] IS NOT NULL ORDER BY rowid",
            {});
        std::vector<db::Value> row;
        while (statement->step(row)) {
            Key key{row[0].text(), row[1].integer()};
            // Skips tests of trials that were not chosen. The events and hypotheses below are held
            // to the same trials.
            if (!index.count(key)) continue;
            // Only the exact text "Present" counts as present; every other result is taken as
            // absent.
            tests[key].push_back({static_cast<int>(row[2].integer()), row[3].text() == "Present",
                                  wholeOrNone(row[4]), eventNumber(row[5].text())});
        }
    }

    std::map<Key, std::vector<Commit>> commits;
    // Trials with an event recorded before events carried their minute: what was seen
    // when is not known there.
    std::set<Key> minutesUnknown;
    {
        // Holds places in the commit lists rather than pointers, since a list may move its
        // elements as it grows.
        std::map<std::pair<Key, std::string>, std::size_t> byEvent;
        // Testing events are fetched only to find missing minutes; just the Diagnose events become
        // commits.
        auto events = connection.query(
            "SELECT [Subject], [Trial], [EventID], [ActionNum], [SimMinutes], [TimeUtc], "
            "[Action] "
            "FROM "
            "[dataEvents] WHERE [Action] IN ('Diagnose', 'Testing') AND [Subject] IS NOT "
            "NULL ORDER BY rowid",
            {});
        std::vector<db::Value> row;
        while (events->step(row)) {
            Key key{row[0].text(), row[1].integer()};
            if (!index.count(key)) continue;
            if (row[4].isNull()) minutesUnknown.insert(key);
            if (row[6].text() != "Diagnose") continue;
            auto& list = commits[key];
            // The size before the push is the index the new commit will get.
            byEvent[{key, row[2].text()}] = list.size();
            list.push_back({static_cast<int>(row[3].integer()),
                            row[2].text(),
                            wholeOrNone(row[4]),
                            row[5].text(),
                            {}});
        }
        // Read after all the events, so that each commit already has its place. A hypothesis whose
        // Diagnose event was not found is dropped.
        auto hypotheses = connection.query(
            "SELECT [Subject], [Trial], [EventID], [Number], [Order], [Guess], [Belief] FROM "
            "[dataHypotheses] WHERE [Subject] IS NOT NULL ORDER BY rowid",
            {});
        while (hypotheses->step(row)) {
            Key key{row[0].text(), row[1].integer()};
            auto found = byEvent.find({key, row[2].text()});
            if (found == byEvent.end()) continue;
            Commit& commit = commits[key][found->second];
            commit.number = static_cast<int>(row[3].integer());
            commit.hypotheses.push_back({static_cast<int>(row[4].integer()), row[5].text(),
                                         static_cast<int>(row[6].integer())});
        }
    }

    Contents contents(connection);
    for (std::size_t i = 0; i < study.trials.size(); ++i) {
        TrialAnalysis& trial = study.trials[i];
        const Key key{trial.subject, trial.trial};
        // Null when the content cannot be read; tables is then empty and no posterior is computed
        // for this trial.
        const ScenarioContent* content = contents.of(trial.checksum);
        const std::optional<SettingTables> tables =
            content ? settingTables(*content, trial.setting) : std::nullopt;
        const auto stored = orders.find({db::foldCase(trial.subject), trial.setting});
        if (stored != orders.end()) {
            trial.diseaseNames = splitOrder(stored->second.first);
            trial.symptomNames = splitOrder(stored->second.second);
        }
        // The per-disease vectors and the posteriors below take their size from this list, so the
        // limit holds for them as well.
        if (trial.diseaseNames.size() > static_cast<std::size_t>(maxDiseases))
            trial.diseaseNames.resize(maxDiseases);
        const int diseases = static_cast<int>(trial.diseaseNames.size());
        // The symptom rows: the last digits of the pattern stand for them.
        const std::size_t rows = tables
                                     ? tables->rows.size()
                                     : std::min(testResults[i].size(), trial.symptomNames.size());
        if (trial.symptomNames.size() > rows) trial.symptomNames.resize(rows);
        const std::string& pattern = testResults[i];
        trial.present.assign(rows, false);
        // With pattern "00101" and 3 rows, reading starts at index 2 and gives present, absent,
        // present. A pattern shorter than the rows is not read at all, which also keeps the
        // unsigned subtraction from wrapping.
        for (std::size_t s = 0; s < rows && rows <= pattern.size(); ++s)
            trial.present[s] = pattern[pattern.size() - rows + s] == '1';
        trial.actual = positionOf(trial.diseaseNames, disease[i]);

        trial.ordered.assign(rows, false);
        trial.result.assign(rows, std::nullopt);
        trial.seen.assign(rows, std::nullopt);
        // A single event without a minute makes the whole trial's minutes unknown.
        const bool minutesKnown = !minutesUnknown.count(key);
        const std::vector<TestRow>& ordered = tests[key];
        for (const TestRow& test : ordered) {
            // Positions start at 1, so the check comes before the subtraction that turns them into
            // an index.
            if (test.position < 1 || static_cast<std::size_t>(test.position) > rows) continue;
            trial.ordered[test.position - 1] = true;
            trial.result[test.position - 1] = test.present;
            // A test ordered but not shown by the trial's end has a result and yet is not seen.
            // When a position was tested more than once, the later row overwrites the earlier.
            if (test.shown) trial.seen[test.position - 1] = test.present;
        }
        if (tables) {
            // Every row has a value here, so this posterior rests on the full pattern, whether or
            // not the participant ordered the tests.
            std::vector<std::optional<bool>> whole(trial.present.begin(), trial.present.end());
            trial.posteriorWhole = posteriorGivenSeen(tables->base, tables->rows, diseases, whole);
            if (minutesKnown)
                trial.posteriorSeen =
                    posteriorGivenSeen(tables->base, tables->rows, diseases, trial.seen);
        }

        std::vector<Commit>& list = commits[key];
        // Stable, so commits with equal numbers keep the order in which they were recorded. The
        // last commit is the last one after this sort.
        std::stable_sort(list.begin(), list.end(),
                         [](const Commit& a, const Commit& b) { return a.number < b.number; });
        trial.commits = static_cast<int>(list.size());
        for (std::size_t c = 0; c < list.size(); ++c) {
            const Commit& commit = list[c];
            // Built afresh for each commit from all the trial's tests, so it holds what was known
            // at that commit and nothing shown later.
            std::vector<std::optional<bool>> seen(rows, std::nullopt);
            int testsSeen = 0;
            if (commit.simMinutes && minutesKnown) {
                for (const TestRow& test : ordered)
                    if (test.position >= 1 && static_cast<std::size_t>(test.position) <= rows &&
                        resultSeenAt(test.shown, test.ordered, *commit.simMinutes,
                                     eventNumber(commit.eventId))) {
                        seen[test.position - 1] = test.present;
                        ++testsSeen;
                    }
            }
            std::vector<double> posterior;
            // Left empty when the scenario or the minutes are unknown, so that the hypotheses
            // carry no posterior instead of one that assumes no tests.
            if (tables && commit.simMinutes && minutesKnown)
                posterior = posteriorGivenSeen(tables->base, tables->rows, diseases, seen);
            std::vector<Hypothesis> hypotheses = commit.hypotheses;
            std::stable_sort(
                hypotheses.begin(), hypotheses.end(),
                [](const Hypothesis& a, const Hypothesis& b) { return a.order < b.order; });
            for (const Hypothesis& h : hypotheses) {
                CommitHypothesis out;
                out.subject = trial.subject;
                out.trial = trial.trial;
                out.setting = trial.setting;
                out.commit = commit.number;
                out.lastCommit = c + 1 == list.size();
                out.order = h.order;
                out.disease = h.guess;
                out.position = positionOf(trial.diseaseNames, h.guess);
                out.belief = h.belief / 100.0;
                // The sign is checked first, because -1 cast to size_t would become a huge index.
                if (out.position >= 0 && static_cast<std::size_t>(out.position) < posterior.size())
                    out.posteriorSeen = posterior[out.position];
                // Compares the names themselves, so it also holds for a disease that is not among
                // the participant's names.
                out.actual = h.guess == disease[i];
                out.testsSeen = testsSeen;
                out.simMinutes = commit.simMinutes;
                out.timeUtc = commit.timeUtc;
                study.commits.push_back(std::move(out));
            }
            if (c + 1 == list.size()) {
                // Each position starts at 0, so a disease that no hypothesis names ends with
                // belief 0 rather than none.
                trial.finalBelief.assign(diseases, 0.0);
                for (const Hypothesis& h : hypotheses) {
                    const int d = positionOf(trial.diseaseNames, h.guess);
                    // Keeps the first belief above 0 when a disease is named twice: rows of 40 and
                    // 30 give 0.4. The assign above has put a value in each element, so reading it
                    // is valid.
                    if (d >= 0 && *trial.finalBelief[d] == 0)
                        trial.finalBelief[d] = h.belief / 100.0;
                }
            }
        }
    }
    return study;
}

}  // namespace orvex::lab
