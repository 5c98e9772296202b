// The score of an episode from plain values: the belief penalty, the health award, the test cost,
// the change the panel states, and the beliefs and probabilities the penalty is computed from.
#include <gtest/gtest.h>

#include "scoring/scoring.h"
#include "screens/frmOptions.h"

namespace orvex {
namespace {

// An option as the options screen reads its box.
double option(const std::string& text) { return frmOptions::boxNumber(text); }

// Starts a case from the usual options: at most 50 for the belief, 2 per health point and 25 per
// test. The remaining fields keep their defaults, so each test sets only what it is about.
ScoreInput scoreInput(std::int64_t score, const std::string& belief, const std::string& posterior) {
    ScoreInput in;
    in.score = score;
    in.beliefText = belief;
    in.posteriorText = posterior;
    in.maxBeliefCost = option("50");
    in.healAward = option("2");
    in.testCost = option("25");
    return in;
}

// The penalty is max - max x (1 - distance)². For 0.80 against 0.60 the distance is 0.2, which
// gives 50 - 50 x 0.64 = 18.
TEST(ScoreEpisode, BeliefPenaltyIsQuadraticInTheDistanceUpToTheMaximum) {
    // From a score of 1000; the score takes the penalty with halves to even, the panel shows it
    // with halves away from zero.
    struct {
        // The cost is kept as text because it goes through option(), where an empty box and "abc"
        // both have to come out as no maximum.
        std::string belief, posterior, cost;
        double penalty;
        std::int64_t shown, score;
    } cases[] = {
        {"0.80", "0.60", "50", 18, 18, 982},           // 50 - 50 x 0.8²
        {"0.35", "0.35", "50", 0, 0, 1000},            // belief equal to the probability
        {"1.00", "0.00", "50", 50, 50, 950},           // as far apart as they can be
        {"0.00", "1.00", "50", 50, 50, 950},           //
        {"0", "0.60", "50", 50 - 50 * 0.16, 42, 958},  // actual disease not among the hypotheses
        {"0.50", "0.00", "50", 37.5, 38, 962},         // 962.5 to the even, shown away from zero
        {"0.80", "0.60", "", 0, 0, 1000},              // an empty maximum gives no penalty
        {"0.80", "0.60", "abc", 0, 0, 1000},           //
        {"0.01", "0.00", "20", 20 - 20 * 0.99 * 0.99, 0, 1000},  // 0.398 shows 0
    };
    for (const auto& c : cases) {
        ScoreInput in = scoreInput(1000, c.belief, c.posterior);
        in.maxBeliefCost = option(c.cost);
        // A test cost of zero leaves the tests out of the result, so the change stated below is
        // the penalty alone.
        in.testCost = option("0");
        const EpisodeScore out = scoreEpisode(in);
        const std::string label = c.belief + " vs " + c.posterior + " at " + c.cost;
        // Distances such as 0.80 - 0.60 aren't exact in binary, so penalty and distance are
        // compared with a tolerance, while the rounded values must match exactly.
        EXPECT_NEAR(out.penalty, c.penalty, 1e-9) << label;
        EXPECT_EQ(out.shownPenalty, c.shown) << label;
        EXPECT_EQ(out.score, c.score) << label;
        // The distance is absolute and is present even where the maximum is empty and the penalty
        // is 0.
        EXPECT_NEAR(*out.beliefDiff, std::abs(std::stod(c.belief) - std::stod(c.posterior)), 1e-12)
            << label;
        EXPECT_EQ(out.scoreChange, -c.shown) << label;
        // The parts that don't apply are empty rather than 0: no patient was saved, and the tests
        // cost nothing.
        EXPECT_FALSE(out.healthScore) << label;
        EXPECT_FALSE(out.testScore) << label;
    }
}

TEST(ScoreEpisode, HealthAwardOnlyForASavedPatientRoundedHalfToEven) {
    struct {
        bool saved;
        // Health comes in tenths, so 755 is 75.5 and earns 75.5 x 2 = 151.
        int tenths;
        std::string award;
        // Empty means that no award applies, while a saved patient with an award of 0 has a score
        // of 0. The two must stay distinct.
        std::optional<int> healthScore;
    } cases[] = {
        {true, 755, "2", 151}, {true, 803, "2", 161},  // 160.6
        {true, 1000, "0", 0},  {true, 125, "1", 12},   // 12.5 to the even 12
        {true, 135, "1", 14},                          // 13.5 to the even 14
        {false, 755, "2", {}},                         // died or time ran out
    };
    for (const auto& c : cases) {
        // Equal belief and probability give no penalty, so the score moves by the award alone.
        ScoreInput in = scoreInput(2000, "0.50", "0.50");
        in.patientSaved = c.saved;
        in.healthTenths = c.tenths;
        in.healAward = option(c.award);
        in.testCost = option("0");
        const EpisodeScore out = scoreEpisode(in);
        const std::string label = std::to_string(c.tenths) + " x " + c.award;
        // Both sides must agree on having a value before either is dereferenced, since reading an
        // empty optional is undefined. The case without an award ends at the check that follows.
        ASSERT_EQ(out.healthScore.has_value(), c.healthScore.has_value()) << label;
        if (!c.healthScore) continue;
        EXPECT_EQ(*out.healthScore, *c.healthScore) << label;
        EXPECT_EQ(out.score, 2000 + *c.healthScore) << label;
        EXPECT_EQ(out.scoreChange, *c.healthScore) << label;
    }
}

TEST(ScoreEpisode, TestCostPerTestOnlyWhenTheCostIsPositive) {
    struct {
        std::string cost;
        int tests;
        // No tests at a positive cost give 0, whereas a cost of zero, below zero or left empty
        // gives no value at all. A negative cost therefore never adds points.
        std::optional<double> testScore;
        std::int32_t score;
    } cases[] = {
        {"25", 3, -75, 925}, {"0", 3, {}, 1000},    {"-5", 3, {}, 1000},
        {"", 4, {}, 1000},   {"2.5", 3, -7.5, 992}, {"25", 0, 0, 1000},  // 992.5 to the even
    };
    for (const auto& c : cases) {
        ScoreInput in = scoreInput(1000, "0.60", "0.60");
        in.testCost = option(c.cost);
        in.testCount = c.tests;
        const EpisodeScore out = scoreEpisode(in);
        const std::string label = c.cost + " x " + std::to_string(c.tests);
        EXPECT_EQ(out.testScore, c.testScore) << label;
        EXPECT_EQ(out.score, c.score) << label;
    }
}

TEST(ScoreEpisode, TheWholeChainOfOneSavedEpisode) {
    // All three parts apply here, with the options scoreInput() sets. The stated change is their
    // sum: -18 + 151 - 75 = 58.
    ScoreInput in = scoreInput(2000, "0.80", "0.60");
    in.patientSaved = true;
    in.healthTenths = 755;
    in.testCount = 3;
    const EpisodeScore out = scoreEpisode(in);
    EXPECT_NEAR(out.penalty, 18, 1e-9);
    EXPECT_EQ(*out.healthScore, 151);
    EXPECT_EQ(*out.testScore, -75);
    EXPECT_EQ(out.score, 2058);  // 2000 - 18 = 1982, + 151 = 2133, - 75
    EXPECT_EQ(out.scoreChange, 58);
}

TEST(ScoreEpisode, AHalfPenaltyGoesToTheEvenScoreButIsShownAwayFromZero) {
    // Beliefs a full 1 apart cost the whole maximum. 12.5 is exact in binary, so the penalty can
    // be compared without a tolerance.
    ScoreInput in = scoreInput(1001, "1.00", "0.00");
    in.maxBeliefCost = option("12.5");
    in.testCost = option("0");
    const EpisodeScore out = scoreEpisode(in);
    EXPECT_EQ(out.penalty, 12.5);
    EXPECT_EQ(out.score, 988);  // 988.5
    // 12.5 is shown as 13; rounding to the even number would show 12.
    EXPECT_EQ(out.shownPenalty, 13);
    EXPECT_EQ(out.scoreChange, -13);  // one off the score's own change
}

TEST(ScoreEpisode, AnAbortedEpisodeCostsOnlyItsTests) {
    // Without the abort these values would cost 50 - 50 x 0.04 = 48 for the belief and earn 90 x 2
    // = 180 for the saved patient. The abort overrides both, leaving 1500 - 2 x 25 = 1450.
    ScoreInput in = scoreInput(1500, "0.10", "0.90");
    in.aborted = true;
    in.patientSaved = true;
    in.healthTenths = 900;
    in.testCount = 2;
    const EpisodeScore out = scoreEpisode(in);
    // The distance is empty, not 0, because 0 would state a perfect belief.
    EXPECT_FALSE(out.beliefDiff);
    EXPECT_EQ(out.penalty, 0);
    EXPECT_EQ(out.shownPenalty, 0);
    EXPECT_FALSE(out.healthScore);
    EXPECT_EQ(out.score, 1450);
    EXPECT_EQ(out.scoreChange, -50);
}

// Past 16 and 32 bits nothing wraps: the award, the change and the score are the arithmetic's,
// and only the score the run keeps in 32 bits is held at its limit.
TEST(ScoreEpisode, NoValueWrapsPastTheBitsOfItsField) {
    struct {
        std::int64_t score;
        std::string award, testCost;
        int tests;
        // These three are wider than the stored score, so a sum past 32 bits can be told from one
        // that was held.
        std::int64_t healthScore, change, after;
        std::int32_t stored;
    } cases[] = {
        {1550, "400", "0", 0, 40000, 40000, 41550, 41550},  // beyond 16 bits at health 100
        {1550, "327", "0", 0, 32700, 32700, 34250, 34250},  // the largest award the options take
        {999'999'000, "327", "25", 2, 32700, 32650, 1'000'031'650, 1'000'031'650},
        {2'147'480'000, "327", "0", 0, 32700, 32700, 2'147'512'700, 2'147'483'647},
        {1000, "0", "32767", 6, 0, -196'602, -195'602, -195'602},  // change beyond 16 bits
        {-2'147'480'000, "0", "32767", 6, 0, -196'602, -2'147'676'602, -2'147'483'647 - 1},
    };
    for (const auto& c : cases) {
        ScoreInput in = scoreInput(c.score, "0.50", "0.50");
        in.patientSaved = true;
        // Full health of 100 makes the award easy to follow: 327 per point gives 32700.
        in.healthTenths = 1000;
        in.healAward = option(c.award);
        in.testCost = option(c.testCost);
        in.testCount = c.tests;
        const EpisodeScore out = scoreEpisode(in);
        const std::string label = std::to_string(c.score) + " x " + c.award;
        EXPECT_EQ(*out.healthScore, c.healthScore) << label;
        EXPECT_EQ(out.scoreChange, c.change) << label;
        EXPECT_EQ(out.score, c.after) << label;
        // scoreEpisode() returns the full sum, and only storedScore() limits it: 2,147,512,700 is
        // kept as 2,147,483,647.
        EXPECT_EQ(storedScore(out.score), c.stored) << label;
    }
}

// The belief is given twice, as a percentage and as text. The two must agree, 40 beside "0.40",
// for a case to make sense.
Hypothesis row(const std::string& disease, int belief, const std::string& text) {
    return {disease, belief, text};
}

// A guess carries two indexes: the row among the hypotheses and the disease's position among the
// names. They differ as soon as the rows aren't in the order of the names.
TEST(GuessOf, TheFirstRowHoldingTheHighestBelief) {
    const std::vector<std::string> names = {"A", "B", "C"};
    // B and C tie at 60, and the earlier row wins.
    auto guess = guessOf({row("A", 40, "0.40"), row("B", 60, "0.60"), row("C", 60, "0.60")}, names);
    ASSERT_TRUE(guess);
    EXPECT_EQ(guess->row, 1);
    EXPECT_EQ(guess->disease, 1);
    EXPECT_EQ(guess->belief, 60);
    // C stands in row 0 but is third among the names, so the disease index is 2.
    guess = guessOf({row("C", 50, "0.50"), row("A", 50, "0.50")}, names);
    EXPECT_EQ(guess->row, 0);
    EXPECT_EQ(guess->disease, 2);
    EXPECT_FALSE(guessOf({}, names));
}

BeliefInput beliefInput(std::vector<Hypothesis> rows, int actual = 0) {
    BeliefInput in;
    in.diseaseNames = {"A", "B", "C"};
    in.currentDisease = actual;
    in.rows = std::move(rows);
    // The guess is taken from in.rows because `rows` has just been moved from, and it needs the
    // disease names set above. A test that changes the rows afterwards must compute the guess
    // again.
    in.guess = guessOf(in.rows, in.diseaseNames);
    // One probability per disease, in the order of the names and not of the rows.
    in.posteriors = {0.345, 0.5, 1.0 / 7};
    return in;
}

TEST(EpisodeBeliefs, BeliefAndProbabilityOfTheActualDiseaseAndOfTheGuess) {
    BeliefInput in = beliefInput({row("B", 60, "0.60"), row("A", 40, "0.40")});
    EpisodeBeliefs out = episodeBeliefs(in);
    EXPECT_EQ(out.trueBeliefText, "0.40");
    EXPECT_EQ(out.normalizedBeliefText, "0.40");
    EXPECT_EQ(out.guessNormalizedText, "0.60");
    EXPECT_EQ(out.truePosteriorText, "0.34");  // 0.345 as stored lies just below the half
    EXPECT_EQ(out.guessPosteriorText, "0.50");

    // The guess stays as it was, so its probability doesn't change. The actual disease has no row
    // and gets a belief of "0", but its probability is found by its index: 1/7 reads "0.14".
    in.currentDisease = 2;  // not among the hypotheses
    out = episodeBeliefs(in);
    EXPECT_EQ(out.trueBeliefText, "0");
    EXPECT_EQ(out.normalizedBeliefText, "0");
    EXPECT_EQ(out.truePosteriorText, "0.14");
    EXPECT_EQ(out.guessPosteriorText, "0.50");
}

TEST(EpisodeBeliefs, NormalizedForTheScoreWhenTheCommitDidNotNormalize) {
    struct {
        // The rescaled rows count only when the first flag is set and the second is not. The true
        // belief stays as entered in every case.
        bool useNormalizeScore, normalize;
        std::string trueBelief, normalized, guessNormalized;
    } cases[] = {
        {true, false, "0.40", "0.50", "0.50"},  // (40, 40) as the screen rescaled it
        {false, false, "0.40", "0.40", "0.40"},
        {true, true, "0.40", "0.40", "0.40"},  // the commit has normalized what it meant to
    };
    for (const auto& c : cases) {
        BeliefInput in = beliefInput({row("A", 40, "0.40"), row("B", 40, "0.40")});
        // Set in all cases, so the flags alone decide whether these rows are used: 40 of 80
        // becomes 50.
        in.normalizedRows = {row("A", 50, "0.50"), row("B", 50, "0.50")};
        in.useNormalizeScore = c.useNormalizeScore;
        in.normalize = c.normalize;
        const EpisodeBeliefs out = episodeBeliefs(in);
        const std::string label =
            std::to_string(c.useNormalizeScore) + "/" + std::to_string(c.normalize);
        EXPECT_EQ(out.trueBeliefText, c.trueBelief) << label;
        EXPECT_EQ(out.normalizedBeliefText, c.normalized) << label;
        EXPECT_EQ(out.guessNormalizedText, c.guessNormalized) << label;
    }
}

TEST(EpisodeBeliefs, WithoutACommitThereIsNoGuess) {
    // With no rows there is no guess, and its texts are empty instead of "0". The actual disease,
    // B here, still has its probability of 0.5.
    const EpisodeBeliefs out = episodeBeliefs(beliefInput({}, 1));
    EXPECT_EQ(out.trueBeliefText, "0");
    EXPECT_EQ(out.normalizedBeliefText, "0");
    EXPECT_EQ(out.guessNormalizedText, "");
    EXPECT_EQ(out.guessPosteriorText, "");
    EXPECT_EQ(out.truePosteriorText, "0.50");
}

}  // namespace
}  // namespace orvex
