// What the study report and the summary read of a study: the episodes of the chosen participants
// and scenarios as plain data, in the order they were recorded, and the hypotheses of their
// diagnosis commits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/backend.h"

namespace orvex::report {

// Which part of the study to look at; empty lists take everything.
struct StudyFilter {
    std::vector<std::string> subjects;  // matched without letter case, as the login matches
    std::vector<std::string> settings;

    bool admits(const std::string& subject, const std::string& setting) const;
};

// One dataTrial row. A row left started (the program ended inside its episode) has no result,
// no counts and no times, and its score is the one before the episode.
struct TrialRecord {
    std::string subject;
    std::string setting;
    int trial = 0;
    std::string disease;  // the patient's actual disease, in the participant's terms
    std::string score;    // as stored: after the episode once completed
    std::optional<std::string> result;
    std::optional<int> tests;
    std::optional<int> simulatedMinutes;  // SimTime, "hh:mm" of simulated time
    std::optional<int> realSeconds;       // ActualTime, "m:ss" of real time
};

// One hypothesis of a diagnosis commit.
struct StatedHypothesis {
    std::string subject;
    std::string setting;
    int trial = 0;
    int commit = 0;  // the diagnosis state number, 1-based
    bool lastCommit = false;
    double belief = 0;    // the stated belief, 0..1
    bool actual = false;  // it names the patient's actual disease
    // The probability of its disease given the tests whose results had been shown by the
    // commit; empty when that is not known.
    std::optional<double> posteriorSeen;
};

struct StudyRecord {
    std::vector<TrialRecord> trials;
    std::vector<StatedHypothesis> hypotheses;  // of the trials above, by trial and commit
};

// The chosen episodes on `connection`, read in one transaction.
std::vector<TrialRecord> readTrials(db::Connection& connection, const StudyFilter& filter);

// "a:bb" as a * 60 + bb, the form of the SimTime and ActualTime texts; none for any other text.
std::optional<int> sexagesimal(const std::string& text);

}  // namespace orvex::report
