// A study read for analysis: each trial with its scenario positions, what the participant had
// seen and believed, and the probability of each disease given the whole pattern and given the
// tests seen; each hypothesis of each diagnosis commit with the probability of its disease given
// the tests whose results had been shown by the commit. Plain structs, read in one transaction
// from the recorded tables and the scenario content each trial ran on.
//
// A test's result counts as seen at an event when it was shown at or before the event's
// simulated minute (dataGetTests.ShownMinutes <= dataEvents.SimMinutes) and the event came
// after the test's order: a result is shown on the clock tick that starts its minute, before
// anything the participant does in that minute, or, for a test of no length, at its order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/backend.h"
#include "lab/export.h"

namespace orvex::lab {

struct TrialAnalysis {
    std::string subject;
    std::int64_t trial = 0;
    std::string setting;
    std::string checksum;  // of the scenario content the trial ran on; empty when not recorded
    // The participant's names of the disease positions D1..Dn and the symptom rows S1..Sn
    // (their term orders), as many as the scenario has.
    std::vector<std::string> diseaseNames, symptomNames;
    int actual = -1;            // position of the actual disease; -1 when its name is no position's
    std::vector<bool> present;  // per symptom row, from TestResults
    // Per symptom row: the test was ordered, its result (true present) when ordered, and its
    // result once it had been shown by the trial's end.
    std::vector<bool> ordered;
    std::vector<std::optional<bool>> result;
    std::vector<std::optional<bool>> seen;
    // Per disease position: the belief of the last commit (0..1; 0 for a disease no hypothesis
    // named), empty without a commit.
    std::vector<std::optional<double>> finalBelief;
    // Per disease position; empty when the scenario the trial ran on is not known, and
    // posteriorSeen also when the trial's events were recorded before they carried minutes.
    std::vector<double> posteriorWhole;
    std::vector<double> posteriorSeen;
    int commits = 0;  // diagnosis commits
};

struct CommitHypothesis {
    std::string subject;
    std::int64_t trial = 0;
    std::string setting;
    int commit = 0;  // diagnosis state number, 1-based (dataHypotheses.Number)
    bool lastCommit = false;
    int order = 0;  // row of the hypothesis on the diagnosis screen, 1-based
    std::string disease;
    int position = -1;  // the disease's position; -1 when the name is no position's
    double belief = 0;  // the stated belief, 0..1
    // Of this disease, given the tests seen at the commit; empty when the scenario or the
    // minutes are not known.
    std::optional<double> posteriorSeen;
    bool actual = false;                     // the hypothesis names the patient's disease
    int testsSeen = 0;                       // results shown by the commit
    std::optional<std::int64_t> simMinutes;  // of the commit's Diagnose event
    std::string timeUtc;                     // of the commit's Diagnose event
};

struct StudyAnalysis {
    std::vector<TrialAnalysis> trials;      // in recorded order
    std::vector<CommitHypothesis> commits;  // by trial, commit, order
};

// The chosen trials, read in one transaction on `connection`.
StudyAnalysis readStudyAnalysis(db::Connection& connection, const ExportChoice& choice = {});
// The same, within the caller's transaction.
StudyAnalysis analyseStudy(db::Connection& connection, const ExportChoice& choice = {});

// Whether the result of a test, ordered by event number `ordered` and shown in minute `shown`,
// had been seen at event number `event` of minute `at`: shown in that minute or before, and
// after the order (a test of no length shows its result at its order, within its minute).
bool resultSeenAt(std::optional<std::int64_t> shown, std::int64_t ordered, std::int64_t at,
                  std::int64_t event);

// The number of an event in its episode: the digits after the last "_" of its key.
std::int64_t eventNumber(const std::string& eventId);

}  // namespace orvex::lab
