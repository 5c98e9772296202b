#include "lab/report_record.h"

#include <set>

#include "database/case_fold.h"
#include "lab/analysis.h"

namespace orvex::lab {

report::StudyRecord readReportRecord(db::Connection& connection, const ExportChoice& choice) {
    report::StudyRecord record;
    record.trials = report::readTrials(connection, {choice.subjects, choice.settings});
    const StudyAnalysis analysis = readStudyAnalysis(connection, choice);
    // Two reads: a trial recorded between them has commits but no row here, and is left out.
    std::set<std::pair<std::string, std::int64_t>> trials;
    for (const auto& t : record.trials) trials.emplace(db::foldCase(t.subject), t.trial);
    for (const CommitHypothesis& h : analysis.commits) {
        if (!trials.count({db::foldCase(h.subject), h.trial})) continue;
        record.hypotheses.push_back({h.subject, h.setting, static_cast<int>(h.trial), h.commit,
                                     h.lastCommit, h.belief, h.actual, h.posteriorSeen});
    }
    return record;
}

}  // namespace orvex::lab
