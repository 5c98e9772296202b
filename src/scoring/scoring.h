// The score of one episode: the participant's belief in the actual disease set against the
// disease's probability given the patient's symptoms, a health award for a saved patient and a
// cost per test, each brought to whole numbers where and as the score and the panel need it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

// One hypothesis of the committed diagnosis: its disease, its meter value (0..100) and the
// meter's value label as the diagnosis screen wrote it ("0.60").
struct Hypothesis {
    std::string disease;
    int belief = 0;
    std::string beliefText;
};

// The hypothesis that won the commit: the first row holding the highest belief
// (firstHighestRow).
struct Guess {
    int row = 0;
    int disease = -1;  // position in the disease names; -1 for a name the scenario lacks
    int belief = 0;
};

// The guess of a commit of these rows; none when no row is in use.
std::optional<Guess> guessOf(const std::vector<Hypothesis>& rows,
                             const std::vector<std::string>& diseaseNames);

struct BeliefInput {
    std::vector<std::string> diseaseNames;
    int currentDisease = 0;
    // The hypotheses the episode is judged on: the committed ones, or in the all-diseases mode
    // without a commit the meters as they started; empty otherwise.
    std::vector<Hypothesis> rows;
    std::optional<Guess> guess;  // none when nothing was committed in the episode
    bool useNormalizeScore = false;
    bool normalize = false;
    // The same rows as the diagnosis screen's normalizeBeliefs leaves them; read when the score
    // takes normalized beliefs that the commit did not normalize.
    std::vector<Hypothesis> normalizedRows;
    std::vector<double> posteriors;  // probability of each disease given the patient's pattern
};

struct EpisodeBeliefs {
    std::string trueBeliefText = "0";
    std::string normalizedBeliefText = "0";
    std::string guessNormalizedText;  // empty without a guess
    std::string truePosteriorText;
    std::string guessPosteriorText;  // empty without a guess
    // The rows as the score reads them.
    std::vector<Hypothesis> rows;
};

EpisodeBeliefs episodeBeliefs(const BeliefInput& in);

struct ScoreInput {
    std::int64_t score = 0;  // before the episode
    bool aborted = false;
    std::string beliefText;     // the belief the penalty uses
    std::string posteriorText;  // the probability of the actual disease
    // The options' numbers.
    double maxBeliefCost = 0, healAward = 0, testCost = 0;
    bool patientSaved = false;
    int healthTenths = 0;
    int testCount = 0;
};

// Every whole number in 64 bits: within the options' ranges the health award fits 16 bits and
// the score 32, but no value past them may wrap into a wrong sign.
struct EpisodeScore {
    std::optional<double> beliefDiff;         // not computed for an aborted episode
    double penalty = 0;                       // exact, as stored with the trial
    std::int64_t shownPenalty = 0;            // the penalty as the panel shows it
    std::optional<std::int64_t> healthScore;  // only for a saved patient
    std::optional<double> testScore;          // only when a test cost applies
    std::int64_t scoreChange = 0;             // as the panel states it
    std::int64_t score = 0;                   // after the episode
};

EpisodeScore scoreEpisode(const ScoreInput& in);

// The running score as the run and the record keep it, in 32 bits: held at the nearer limit
// rather than wrapped.
std::int32_t storedScore(std::int64_t score);

}  // namespace orvex
