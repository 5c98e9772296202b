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

// The hypothesis that won the commit: the first row holding the highest belief.
struct Guess {
    int row = 0;
    int disease = -1;  // position in the disease names; -1 for a name the scenario lacks
    int belief = 0;
};

// The guess of a commit of these rows; none when no row is in use.
std::optional<Guess> guessOf(const std::vector<Hypothesis>& rows,
                             const std::vector<std::string>& diseaseNames);

// The meters rescaled to sum to 100 when their total is off by more than the tolerated margin
// (below 90 or above 100); each value is the whole part of value x 100 / total.
std::vector<int> normalizedBeliefs(const std::vector<int>& beliefs);

struct BeliefInput {
    std::vector<std::string> diseaseNames;
    int currentDisease = 0;
    std::vector<Hypothesis> rows;  // the committed hypotheses; empty without a commit
    std::optional<Guess> guess;    // none when nothing was committed in the episode
    bool useNormalizeScore = false;
    bool normalize = false;
    std::vector<double> posteriors;  // probability of each disease given the patient's pattern
};

struct EpisodeBeliefs {
    std::string trueBeliefText = "0";
    std::string normalizedBeliefText = "0";
    std::string guessNormalizedText;  // empty without a guess
    std::string truePosteriorText;
    std::string guessPosteriorText;  // empty without a guess
    // The rows as the score reads them: normalized here when the commit did not normalize.
    std::vector<Hypothesis> rows;
};

EpisodeBeliefs episodeBeliefs(const BeliefInput& in);

struct ScoreInput {
    std::int32_t score = 0;  // before the episode
    bool aborted = false;
    std::string beliefText;     // the belief the penalty uses
    std::string posteriorText;  // the probability of the actual disease
    // The option texts; whatever holds no number reads as 0.
    std::string maxBeliefCost, healAward, testCost;
    bool patientSaved = false;
    int healthTenths = 0;
    int testCount = 0;
};

struct EpisodeScore {
    std::optional<double> beliefDiff;         // not computed for an aborted episode
    double penalty = 0;                       // exact, as stored with the trial
    std::int64_t shownPenalty = 0;            // the penalty as the panel shows it
    std::optional<std::int16_t> healthScore;  // only for a saved patient
    std::optional<double> testScore;          // only when a test cost applies
    std::int16_t scoreChange = 0;
    std::int32_t score = 0;  // after the episode
};

EpisodeScore scoreEpisode(const ScoreInput& in);

}  // namespace orvex
