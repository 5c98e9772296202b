// Scenario data that the model cannot run on stops the program with one message naming the
// table, the setting and the fault; base rates off 100 only warn.
#include <gtest/gtest.h>

#include "scenario_fixture.h"

namespace orvex {
namespace {

using testing::TestModel;
using Rows = std::vector<std::vector<int>>;
using Names = std::vector<std::string>;

const Names diseaseTerms{"Flu", "Cold", "Measles", "Mumps"};
const Names symptomTerms{"Fever", "Cough", "Rash", "Chills", "Nausea", "Ache", "Sneeze"};

struct Content {
    std::vector<int> rates{50, 30, 20};
    Rows rows = Rows(6, {50, 50, 50});
    Names diseases = diseaseTerms;
    Names symptoms = symptomTerms;
    std::string extra;

    std::string sql() const {
        return testing::optionsRow("Ward") + testing::vocabulary("Disease", diseases) +
               testing::vocabulary("Symptom", symptoms) +
               (rates.empty() ? "" : testing::baseRates("Ward", rates)) +
               testing::symptomRows("Ward", rows) + testing::patientRow("Ann Example") + extra;
    }
};

std::string storedOrders(const std::string& diseases, const std::string& tests) {
    return "INSERT INTO [SubjectSettings] VALUES ('jo', 'Ward', '" + diseases + "', '" + tests +
           "');\n";
}

TEST(ScenarioCheck, BrokenScenarioDataStopsWithOneMessageNamingTableSettingAndFault) {
    struct Case {
        const char* fault;
        Content content;
        bool newSubject;
        Names fragments;
    };
    Content base;
    auto with = [&](auto change) { Content c = base; change(c); return c; };
    const Case cases[] = {
        {"more than four diseases",
         with([](Content& c) { c.rates = {20, 20, 20, 20, 20}; c.rows = Rows(6, {9, 9, 9, 9, 9}); }),
         true, {"tblBaseRates", "\"Ward\"", "5 diseases"}},
        {"no base-rate row at the setting's position",
         with([](Content& c) { c.rates = {}; }), true, {"tblBaseRates", "\"Ward\""}},
        {"a base rate above 100",
         with([](Content& c) { c.rates = {120, 0, 0}; }), true,
         {"tblBaseRates", "\"Ward\"", "120", "D1"}},
        {"seven symptom rows",
         with([](Content& c) { c.rows = Rows(7, {50, 50, 50}); }), true,
         {"tblDiseaseSymptom", "\"Ward\"", "7 symptom rows"}},
        {"a probability above 100",
         with([](Content& c) { c.rows[2] = {50, 101, 50}; }), true,
         {"tblDiseaseSymptom", "\"Ward\"", "101", "D2", "row 3"}},
        {"a negative probability",
         with([](Content& c) { c.rows[5] = {-1, 50, 50}; }), true,
         {"tblDiseaseSymptom", "\"Ward\"", "-1", "row 6"}},
        {"a row with fewer disease columns than diseases",
         with([](Content& c) { c.rows[3] = {50, 50}; }), true,
         {"tblDiseaseSymptom", "\"Ward\"", "row 4", "2 disease columns"}},
        {"fewer disease terms than diseases",
         with([](Content& c) { c.diseases = {"Flu", "Cold"}; }), true,
         {"tblVocabulary", "\"Ward\"", "2 disease terms"}},
        {"fewer symptom terms than rows",
         with([](Content& c) { c.symptoms = {"Fever", "Cough", "Rash", "Chills"}; }), true,
         {"tblVocabulary", "\"Ward\"", "4 symptom terms"}},
        {"no vocabulary at all",
         with([](Content& c) { c.diseases = {}; c.symptoms = {}; }), true,
         {"tblVocabulary", "\"Ward\"", "0 disease terms"}},
        {"a stored TestOrder shorter than the table",
         with([](Content& c) {
             c.extra = storedOrders("Flu,Cold,Measles", "Fever,Cough,Rash,Chills,Ache");
         }),
         false, {"SubjectSettings", "TestOrder", "\"Ward\"", "\"jo\"", "5 tests"}},
        {"a stored DiseaseOrder shorter than the diseases",
         with([](Content& c) {
             c.extra = storedOrders("Flu,Cold", "Fever,Cough,Rash,Chills,Ache,Itch");
         }),
         false, {"SubjectSettings", "DiseaseOrder", "\"Ward\"", "2 diseases"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        TestModel t(c.content.sql().c_str());
        std::size_t storedBefore = t.rows("SELECT * FROM [SubjectSettings]").size();
        EXPECT_THROW(testing::enterScenario(t, "jo", "Ward", 0, c.newSubject), ui::ProgramEnded);
        ASSERT_EQ(t.host.shown.size(), 1u);
        EXPECT_EQ(t.host.shown[0].title, "Scenario data error");
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(t.host.shown[0].prompt.find(fragment), std::string::npos)
                << "'" << fragment << "' missing from: " << t.host.shown[0].prompt;
        // A broken assignment is never stored, so a mended scenario starts afresh.
        EXPECT_EQ(t.rows("SELECT * FROM [SubjectSettings]").size(), storedBefore);
        EXPECT_FALSE(t.database->isOpen());
    }
}

TEST(ScenarioCheck, BaseRatesOffOneHundredWarnOnceAndLoadAsTheyAre) {
    for (std::vector<int> rates : {std::vector<int>{50, 30, 10}, std::vector<int>{50, 50, 20}}) {
        Content content;
        content.rates = rates;
        TestModel t(content.sql().c_str());
        testing::enterScenario(t, "jo", "Ward", 0, true);
        std::string sum = std::to_string(rates[0] + rates[1] + rates[2]);
        SCOPED_TRACE(sum);
        ASSERT_EQ(t.host.shown.size(), 1u);
        EXPECT_EQ(t.host.shown[0].title, "Scenario data warning");
        EXPECT_NE(t.host.shown[0].prompt.find("\"Ward\""), std::string::npos);
        EXPECT_NE(t.host.shown[0].prompt.find(sum), std::string::npos);
        EXPECT_EQ(t.model->disease.currentBaseRates().rates,
                  std::vector<std::int16_t>(rates.begin(), rates.end()));
        EXPECT_EQ(t.model->disease.diseaseCount, 3);
        EXPECT_EQ(t.rows("SELECT * FROM [SubjectSettings]").size(), 1u);
    }
}

TEST(ScenarioCheck, TheDemoScenariosLoadWithoutAnyMessage) {
    for (auto [setting, index] : {std::pair{"Clinic", 0}, std::pair{"Emergency", 1}}) {
        SCOPED_TRACE(setting);
        TestModel t;
        testing::enterScenario(t, "jo", setting, index, true);
        EXPECT_TRUE(t.host.shown.empty());
        EXPECT_EQ(t.model->disease.diseaseCount, t.model->disease.currentBaseRates().count);
        EXPECT_GE(t.model->disease.symptomCount, t.model->disease.symptomRowCount);
    }
}

}  // namespace
}  // namespace orvex
