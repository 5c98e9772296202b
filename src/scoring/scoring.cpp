/*
 * Turns the hypotheses of one episode into the texts the feedback shows and the numbers the score
 * keeps. guessOf picks the winning row, episodeBeliefs chooses plain or normalized rows and writes
 * the probabilities at two decimals, and scoreEpisode reads such texts back as numbers, so its
 * penalty follows the rounded values. None of these functions holds state between calls.
 */
#include "scoring/scoring.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/convert.h"
#include "diagnosis/beliefs.h"

namespace orvex {

namespace {
std::string probabilityText(const std::vector<double>& posteriors, int disease) {
    if (disease < 0 || disease >= static_cast<int>(posteriors.size())) return fixed(0, 2);
    return fixed(posteriors[disease], 2);
}
}  // namespace

std::optional<Guess> guessOf(const std::vector<Hypothesis>& rows,
                             const std::vector<std::string>& diseaseNames) {
    // Without this exit, rows[guess.row] below would index an empty vector.
    if (rows.empty()) return std::nullopt;
    std::vector<int> beliefs;
    for (const Hypothesis& row : rows) beliefs.push_back(row.belief);
    Guess guess;
    guess.row = static_cast<int>(firstHighestRow(beliefs));
    guess.belief = rows[guess.row].belief;
    // The name is matched by exact text; with no match disease stays -1, which probabilityText
    // turns into a zero probability instead of an index.
    for (int d = 0; d < static_cast<int>(diseaseNames.size()); ++d)
        if (diseaseNames[d] == rows[guess.row].disease) guess.disease = d;
    return guess;
}

EpisodeBeliefs episodeBeliefs(const BeliefInput& in) {
    EpisodeBeliefs out;
    out.rows = in.rows;
    const std::string& trueName = in.diseaseNames.at(in.currentDisease);
    std::optional<int> k;
    for (int i = 0; i < static_cast<int>(in.rows.size()); ++i)
        if (in.rows[i].disease == trueName) {
            out.trueBeliefText = in.rows[i].beliefText;
            k = i;
            break;
        }

    // With normalization on, the commit has normalized the meters already.
    if (in.useNormalizeScore && !in.normalize && in.normalizedRows.size() == in.rows.size())
        out.rows = in.normalizedRows;

    // k and guess->row were found in the original rows, so normalizedRows must keep the same
    // order; the size test above cannot detect a reordering.
    out.normalizedBeliefText = k ? out.rows[*k].beliefText : "0";
    if (in.guess && in.guess->row < static_cast<int>(out.rows.size())) {
        out.guessNormalizedText = out.rows[in.guess->row].beliefText;
        out.guessPosteriorText = probabilityText(in.posteriors, in.guess->disease);
    }
    out.truePosteriorText = probabilityText(in.posteriors, in.currentDisease);
    return out;
}

EpisodeScore scoreEpisode(const ScoreInput& in) {
    EpisodeScore out;
    double score = in.score;
    if (!in.aborted) {
        const double b = leadingNumber(in.beliefText);
        const double p = leadingNumber(in.posteriorText);
        const double diff = std::fabs(b - p);
        out.beliefDiff = diff;
        const double c = in.maxBeliefCost;
        // The penalty grows from 0 at a perfect belief to c when diff is 1, steepest for small
        // errors: with c = 50, belief 0.60 against 1.00 gives 50 - 50 * 0.36 = 32.
        out.penalty = c - c * (1 - diff) * (1 - diff);
        score = static_cast<double>(roundHalfEven(score - out.penalty));
        if (in.patientSaved) {
            out.healthScore = roundHalfEven(in.healthTenths * in.healAward / 10);
            score += static_cast<double>(*out.healthScore);
        }
    }
    // Tests are charged even for an aborted episode; a cost of zero or less leaves testScore
    // empty.
    const double t = in.testCost;
    if (t > 0) {
        out.testScore = -in.testCount * t;
        score = static_cast<double>(roundHalfEven(score + *out.testScore));
    }
    out.shownPenalty = roundHalfAway(out.penalty);
    // The change is summed from rounded parts, separately from score: a penalty of 32.5 shows as
    // 33, while 2000 - 32.5 rounds to 1968.
    std::int64_t change = roundHalfEven(out.testScore.value_or(0) - out.shownPenalty);
    if (out.healthScore) change += *out.healthScore;
    out.scoreChange = change;
    out.score = static_cast<std::int64_t>(score);
    return out;
}

std::int32_t storedScore(std::int64_t score) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        score, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace orvex
