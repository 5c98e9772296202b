// The names dealt out to the disease and symptom positions of a scenario, their record per
// participant and setting, and their return on a later login.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "scenario_fixture.h"

namespace orvex {
namespace {

using testing::TestModel;
using Names = std::vector<std::string>;

// Ward needs three of these six diseases and six of the ten symptoms. The surplus lets the tests
// tell a choice by stored order from a random one: "Mumps" in Ward would mean that a disease came
// from beyond the first three.
const Names sixDiseases{"Flu", "Cold", "Measles", "Mumps", "Croup", "Pox"};
const Names tenSymptoms{"Fever", "Cough",  "Rash", "Chills", "Nausea",
                        "Ache",  "Sneeze", "Itch", "Cramp",  "Dizzy"};

// Ward: 3 diseases, 6 symptom rows; Annex: 2 diseases, 4 symptom rows. Annex sorts first.
std::string twoSettings() {
    // Both settings draw on one vocabulary, which carries no setting. Only the base rates and
    // symptom rows differ, and their lengths fix how many names each setting needs. The equal
    // weights within a row don't matter here, since the tests look at names alone.
    return testing::optionsRow("Ward") + testing::optionsRow("Annex") +
           testing::vocabulary("Disease", sixDiseases) +
           testing::vocabulary("Symptom", tenSymptoms) + testing::baseRates("Ward", {50, 30, 20}) +
           testing::baseRates("Annex", {60, 40}) +
           testing::symptomRows("Ward", std::vector<std::vector<int>>(6, {50, 50, 50})) +
           testing::symptomRows("Annex", std::vector<std::vector<int>>(4, {50, 50})) +
           testing::patientRow("Ann Example");
}

// Positions of the settings in sorted order. Each is passed beside its setting's name, so the two
// must stay in step when a setting is added.
constexpr int annex = 0, ward = 1;

// Builds the form in which the orders are stored: commas without spaces and none at the end, so
// two names give "Flu,Cold". A list shorter than `count` makes at() throw, which fails the test
// instead of reading past the end.
std::string joined(const Names& names, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + names.at(i);
    return text;
}

// Trimming applies only where there is a comma to split at, so " Flu " keeps its blanks. An empty
// text counts as one empty name, and a trailing comma adds an empty name at the end.
TEST(SplitTermList, SplitsTrimsAndKeepsASingleNameAsStored) {
    struct Case {
        const char* text;
        Names names;
    };
    const Case cases[] = {
        {"Flu, Cold ,Measles", {"Flu", "Cold", "Measles"}},
        {" Flu ", {" Flu "}},
        {"Flu,", {"Flu", ""}},
        {"", {""}},
        {",", {"", ""}},
        {"a,b,c,d,e,f,g", {"a", "b", "c", "d", "e", "f", "g"}},  // the seventh entry grows it
        {"n1,n2,n3,n4,n5,n6,n7,n8,n9,n10,n11,n12,n13,n14",
         {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9", "n10", "n11", "n12", "n13", "n14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The list starts with nine entries, so a split that only overwrote the front would leave
        // old ones behind and fail the comparison. The case of fourteen names has to grow even
        // this list.
        Names list{"old", "entries", "of", "a", "longer", "list", "that", "must", "go"};
        std::int16_t count = modDisease::splitTermList(c.text, list);
        EXPECT_EQ(count, static_cast<std::int16_t>(c.names.size()));
        EXPECT_EQ(list, c.names);
    }
}

TEST(ShuffleTerms, CountsZeroAndOneLeaveTheListAsItIs) {
    TestModel t;
    for (int count : {0, 1}) {
        Names list{"a", "b", "c"};
        t.harness->model.disease.shuffleTerms(list, count);
        EXPECT_EQ(list, (Names{"a", "b", "c"})) << "count " << count;
    }
}

TEST(ShuffleTerms, PermutesOnlyTheFirstCountEntries) {
    TestModel t;
    // One run could leave "d" and "e" in place by chance even if the shuffle reached them, hence
    // the repeats.
    for (int run = 0; run < 50; ++run) {
        Names list{"a", "b", "c", "d", "e"};
        t.harness->model.disease.shuffleTerms(list, 3);
        EXPECT_EQ(list[3], "d");
        EXPECT_EQ(list[4], "e");
        // Sorting the head takes the order out of the comparison: what counts is that no name is
        // lost or doubled.
        Names head(list.begin(), list.begin() + 3);
        std::sort(head.begin(), head.end());
        EXPECT_EQ(head, (Names{"a", "b", "c"}));
    }
}

TEST(ShuffleTerms, EveryOrderIsEquallyLikely) {
    TestModel t;
    constexpr int runs = 6000;
    std::map<Names, int> seen;
    for (int run = 0; run < runs; ++run) {
        // Each run must start from the same order. Shuffling the previous result again would even
        // out a bias and hide it from the count.
        Names list{"a", "b", "c"};
        t.harness->model.disease.shuffleTerms(list, 3);
        ++seen[list];
    }
    // An order that never came up has no entry in the map, so the sum below would miss its share
    // of 1000. All 3! = 6 orders must therefore be present first.
    ASSERT_EQ(seen.size(), 6u);
    // Each order is expected 1000 times; one seen 1050 times adds 50 x 50 / 1000 = 2.5 to the sum.
    double chiSquare = 0, expected = runs / 6.0;
    for (const auto& [order, count] : seen)
        chiSquare += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chiSquare, 20.52);  // 5 degrees of freedom, p = 0.001
}

TEST(LoadVocabulary, TakesTheFirstDiseaseTermsInRandomOrderAndAllSymptomTermsShuffled) {
    TestModel t(twoSettings().c_str());
    testing::enterScenario(t, "jo", "Ward", ward, true);
    modDisease& disease = t.harness->model.disease;
    std::set<Names> diseaseOrders;
    std::set<std::string> namedPositions;
    for (int visit = 0; visit < 40; ++visit) {
        // Every visit needs a new participant. For one already recorded in this setting the stored
        // orders win over the new deal, and the symptom list would shrink to the six stored names.
        t.harness->run.currentSubject = "subject" + std::to_string(visit);
        disease.loadVocabulary();
        SCOPED_TRACE(visit);
        ASSERT_EQ(disease.diseaseCount, 3);
        // A copy is sorted, after its dealt order has gone into the set, so the module's own order
        // stays untouched.
        Names diseases = disease.diseaseNames;
        diseaseOrders.insert(diseases);
        std::sort(diseases.begin(), diseases.end());
        EXPECT_EQ(diseases, (Names{"Cold", "Flu", "Measles"}));  // never Mumps, Croup or Pox

        ASSERT_EQ(disease.symptomCount, 10);
        Names symptoms = disease.symptomNames;
        std::sort(symptoms.begin(), symptoms.end());
        Names all = tenSymptoms;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(symptoms, all);
        // Only the first six positions name symptom rows. A given term misses them with a chance
        // of 4 in 10 per visit, so missing all 40 visits is practically impossible.
        namedPositions.insert(disease.symptomNames.begin(), disease.symptomNames.begin() + 6);
    }
    EXPECT_GT(diseaseOrders.size(), 1u);
    EXPECT_EQ(namedPositions.size(), 10u);  // any symptom term can name one of the six rows
}

TEST(LoadVocabulary, RecordsTheSixRowNamesAndTheDiseaseOrder) {
    TestModel t(twoSettings().c_str());
    testing::enterScenario(t, "jo", "Ward", ward, true);
    const modDisease& disease = t.harness->model.disease;
    auto rows = t.rows("SELECT * FROM [SubjectSettings]");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Subject"].text(), "jo");
    EXPECT_EQ(rows[0]["Setting"].text(), "Ward");
    // Only as many symptom names are recorded as the setting has rows, six here, while the module
    // still holds all ten after the deal.
    EXPECT_EQ(rows[0]["TestOrder"].text(), joined(disease.symptomNames, 6));
    EXPECT_EQ(rows[0]["DiseaseOrder"].text(), joined(disease.diseaseNames, 3));
    EXPECT_EQ(disease.symptomCount, 10);
    EXPECT_FALSE(t.database->isOpen());
}

TEST(RestoreTermOrders, AReturningParticipantSeesTheSameNamesInTheSamePlaces) {
    TestModel t(twoSettings().c_str());
    testing::enterScenario(t, "jo", "Ward", ward, true);
    const modDisease& first = t.harness->model.disease;

    // A later run, with other random draws; the login matches the name without letter case.
    Random otherDraws(987654);
    // The second run has modules of its own and shares only the database, so equal names can only
    // come from the stored row.
    testing::ModelRun later(t.host, *t.database, otherDraws, t.folder);
    testing::enterScenario(t, later, "JO", "Ward", ward, false);
    EXPECT_EQ(later.model.disease.diseaseNames, first.diseaseNames);
    EXPECT_EQ(later.model.disease.diseaseCount, 3);
    // The restored list holds just the six recorded names, so it is compared with the front of the
    // ten first dealt.
    EXPECT_EQ(later.model.disease.symptomNames,
              Names(first.symptomNames.begin(), first.symptomNames.begin() + 6));
    EXPECT_EQ(later.model.disease.symptomCount, 6);
    EXPECT_EQ(t.rows("SELECT * FROM [SubjectSettings]").size(), 1u);
    EXPECT_FALSE(t.database->isOpen());
}

TEST(RestoreTermOrders, AnotherSettingGetsAFreshAssignmentOfItsOwn) {
    TestModel t(twoSettings().c_str());
    testing::enterScenario(t, "jo", "Ward", ward, true);
    Random otherDraws(4242);
    testing::ModelRun later(t.host, *t.database, otherDraws, t.folder);
    // The participant enters as a returning one but has no row for Annex, so restoring has to deal
    // and record the names itself.
    testing::enterScenario(t, later, "jo", "Annex", annex, false);

    auto rows = t.rows("SELECT * FROM [SubjectSettings] WHERE [Setting] = 'Annex'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(later.model.disease.diseaseCount, 2);
    EXPECT_EQ(rows[0]["DiseaseOrder"].text(), joined(later.model.disease.diseaseNames, 2));
    EXPECT_EQ(rows[0]["TestOrder"].text(), joined(later.model.disease.symptomNames, 4));
    // The Ward row stays beside the new one: the record is kept per participant and setting.
    EXPECT_EQ(t.rows("SELECT * FROM [SubjectSettings]").size(), 2u);
}

// Two stations taking one new participant at the same moment both deal the names; the orders
// stored first are the participant's, and the station whose orders came second shows those,
// not its own deal, so the screen matches the record.
TEST(LoadVocabulary, ASecondStationDealingTheSameNewParticipantShowsTheOrdersStoredFirst) {
    TestModel t(twoSettings().c_str());
    testing::enterScenario(t, "jo", "Ward", ward, true);
    const modDisease& first = t.harness->model.disease;
    Random otherDraws(987654);
    testing::ModelRun other(t.host, *t.database, otherDraws, t.folder);
    // Entering as new sends this station through loadVocabulary although a row for the participant
    // already exists.
    testing::enterScenario(t, other, "JO", "Ward", ward, true);
    EXPECT_EQ(other.model.disease.diseaseNames, first.diseaseNames);
    EXPECT_EQ(other.model.disease.diseaseCount, 3);
    EXPECT_EQ(other.model.disease.symptomNames,
              Names(first.symptomNames.begin(), first.symptomNames.begin() + 6));
    // Six instead of ten shows that the names came from the stored row and not from this station's
    // own deal.
    EXPECT_EQ(other.model.disease.symptomCount, 6);
    auto rows = t.rows("SELECT * FROM [SubjectSettings]");
    ASSERT_EQ(rows.size(), 1u);
    // The row keeps the first station's spelling, and the clash is settled without a message to
    // the user.
    EXPECT_EQ(rows[0]["Subject"].text(), "jo");
    EXPECT_TRUE(t.host.shown.empty());
}

}  // namespace
}  // namespace orvex
