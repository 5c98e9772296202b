/*
 * Reads the recorded trials of a study and keeps those a filter admits. readTrials walks the
 * dataTrial rows in rowid order, asks StudyFilter::admits about each before copying it, and turns
 * a null result, count or time into an empty optional, so that a missing value is not mistaken for
 * zero. The time texts pass through sexagesimal on the way.
 */
#include "report/study_record.h"

#include <algorithm>
#include <charconv>

#include "database/case_fold.h"

namespace orvex::report {

bool StudyFilter::admits(const std::string& subject, const std::string& setting) const {
    // Settings must match exactly; subjects are compared by folded case below.
    if (!settings.empty() && std::find(settings.begin(), settings.end(), setting) == settings.end())
        return false;
    if (subjects.empty()) return true;
    const std::string folded = db::foldCase(subject);
    return std::any_of(subjects.begin(), subjects.end(),
                       [&](const std::string& s) { return db::foldCase(s) == folded; });
}

std::optional<int> sexagesimal(const std::string& text) {
    const auto colon = text.find(':');
    // "12:05" has size 5 and its colon at 2, a difference of 3, so two characters follow; it gives
    // 12 * 60 + 5 = 725. "1:5" and ":30" stop here.
    if (colon == std::string::npos || colon == 0 || text.size() - colon != 3) return std::nullopt;
    int high = 0, low = 0;
    const char* end = text.data() + colon;
    auto [p, e] = std::from_chars(text.data(), end, high);
    // from_chars stops at the first character it cannot use, so the end is compared too: "1x:30"
    // gives none.
    if (e != std::errc() || p != end) return std::nullopt;
    auto [q, f] = std::from_chars(end + 1, text.data() + text.size(), low);
    if (f != std::errc() || q != text.data() + text.size() || low > 59) return std::nullopt;
    return high * 60 + low;
}

namespace {

std::optional<int> optionalInteger(const db::Value& v) {
    if (v.isNull()) return std::nullopt;
    return static_cast<int>(v.integer());
}

std::optional<int> optionalDuration(const db::Value& v) {
    if (v.isNull()) return std::nullopt;
    return sexagesimal(v.text());
}

}  // namespace

std::vector<TrialRecord> readTrials(db::Connection& connection, const StudyFilter& filter) {
    std::vector<TrialRecord> trials;
    connection.execute("BEGIN");
    auto statement = connection.query(
        "SELECT [Subject], [Setting], [Trial], [Disease], [Score], [Result], [Tests], "
        "[SimTime], [ActualTime] FROM [dataTrial] ORDER BY rowid",
        {});
    std::vector<db::Value> row;
    while (statement->step(row)) {
        if (!filter.admits(row[0].text(), row[1].text())) continue;
        TrialRecord t;
        t.subject = row[0].text();
        t.setting = row[1].text();
        t.trial = static_cast<int>(row[2].integer());
        t.disease = row[3].text();
        t.score = row[4].text();
        if (!row[5].isNull()) t.result = row[5].text();
        t.tests = optionalInteger(row[6]);
        t.simulatedMinutes = optionalDuration(row[7]);
        t.realSeconds = optionalDuration(row[8]);
        trials.push_back(std::move(t));
    }
    // Released before COMMIT, so that this query is not still open when the transaction ends.
    statement.reset();
    connection.execute("COMMIT");
    return trials;
}

}  // namespace orvex::report
