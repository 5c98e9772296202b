// The base rates and the disease-symptom table: how they load, and the texts that show them on
// the "Tests" tab and in the feedback.
#include <gtest/gtest.h>

#include "scenario_fixture.h"
#include "screens/frmOptions.h"

namespace orvex {
namespace {

using testing::TestModel;

// Keeps the column widths in the expected texts countable, since these are compared to the last
// blank.
std::string sp(int count) { return std::string(count, ' '); }

// The load is called directly, without enterScenario, so no scenario check runs and rates of
// settings other than the current one can be examined too.
TEST(LoadBaseRates, KeepsEveryRowSortedBySettingAndPicksTheCurrentOneByPosition) {
    // Inserted out of alphabetical order and with three, two and four diseases, so both the
    // sorting and the length of each row's rates show.
    TestModel t((testing::baseRates("Ward", {50, 30, 20}) + testing::baseRates("Annex", {70, 30}) +
                 testing::baseRates("Clinic", {10, 20, 30, 40}))
                    .c_str());
    modDisease& disease = t.harness->model.disease;
    disease.loadBaseRates();
    EXPECT_FALSE(t.database->isOpen());
    ASSERT_EQ(disease.settingCount, 3);
    ASSERT_EQ(disease.baseRateRows.size(), 3u);
    EXPECT_EQ(disease.baseRateRows[0].setting, "Annex");
    EXPECT_EQ(disease.baseRateRows[1].setting, "Clinic");
    EXPECT_EQ(disease.baseRateRows[2].setting, "Ward");
    EXPECT_EQ(disease.baseRateRows[1].count, 4);
    EXPECT_EQ(disease.baseRateRows[1].rates, (std::vector<std::int16_t>{10, 20, 30, 40}));
    EXPECT_EQ(disease.baseRateRows[2].rates, (std::vector<std::int16_t>{50, 30, 20}));

    // The row is found by the setting's position in the login list, not by its name.
    t.harness->run.currentSetting = "Ward";
    t.harness->run.settingIndex = 0;
    // The current setting is Ward, yet position 0 gives Annex: the position has to come from a
    // list sorted the same way as these rows.
    EXPECT_EQ(disease.currentBaseRates().setting, "Annex");
}

TEST(LoadDiseaseSymptomTable, TakesTheSettingsRowsInStoredOrder) {
    // Ward's rows stand on either side of one from Annex, which must be left out without
    // disturbing their order. The first has a Count of 2 and a NULL in D3, a column that must not
    // end up in its probabilities.
    TestModel t(
        "INSERT INTO [tblDiseaseSymptom] ([Setting], [InitVisible], [Count], [D1], [D2], [D3]) "
        "VALUES ('Ward', 1, 2, 90, 10, NULL), ('Annex', 1, 3, 1, 2, 3), "
        "('Ward', NULL, 3, 5, 100, 0);");
    t.harness->run.currentSetting = "Ward";
    modDisease& disease = t.harness->model.disease;
    disease.loadDiseaseSymptomTable();
    EXPECT_FALSE(t.database->isOpen());
    ASSERT_EQ(disease.symptomRowCount, 2);
    ASSERT_EQ(disease.symptomRows.size(), 2u);
    EXPECT_TRUE(disease.symptomRows[0].initVisible);
    EXPECT_FALSE(disease.symptomRows[1].initVisible);  // empty counts as false
    // The length follows the row's own Count, so the two rows differ: two values here, three in
    // the next.
    EXPECT_EQ(disease.symptomRows[0].probabilities, (std::vector<std::int16_t>{90, 10}));
    EXPECT_EQ(disease.symptomRows[1].probabilities, (std::vector<std::int16_t>{5, 100, 0}));
    EXPECT_EQ(disease.diseaseColumnCount, 2);  // the first row's Count
}

TEST(LoadDiseaseSymptomTable, ASettingWithoutRowsEndsTheProgram) {
    // The table is not empty; it just has no row for the current setting, and that alone must end
    // the program.
    TestModel t(
        "INSERT INTO [tblDiseaseSymptom] ([Setting], [Count], [D1]) VALUES ('Annex', 1, 5);");
    t.harness->run.currentSetting = "Ward";
    EXPECT_THROW(t.harness->model.disease.loadDiseaseSymptomTable(), ui::ProgramEnded);
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].title, "Error");
    EXPECT_EQ(t.host.shown[0].prompt, "No Disease Symptom Table for setting Ward");
    EXPECT_FALSE(t.database->isOpen());
}

// Two diseases, two symptom rows of different lengths.
void fillTables(modDisease& disease) {
    // Filled by hand, so no load or check sees that the parts do not match: three base rates
    // against two disease names, a third symptom name without a row, and a second row wider than
    // the first. The text tests use this to show which count drives each part.
    disease.baseRateRows = {{"Ward", 3, {50, 30, 20}}};
    disease.diseaseNames = {"Flu", "Measles"};
    disease.diseaseCount = 2;
    disease.symptomNames = {"Fever", "Rash", "Unused"};
    disease.symptomCount = 3;
    disease.symptomRows = {{true, 2, {100, 0}}, {false, 3, {35, 5, 60}}};
    disease.symptomRowCount = 2;
}

TEST(ScenarioTexts, BaseRateLine) {
    TestModel t;
    t.harness->run.settingIndex = 0;
    fillTables(t.harness->model.disease);
    // Percentages appear as fractions with two decimals, so 50 becomes 0.50. All three rates are
    // printed although only two diseases are named.
    EXPECT_EQ(t.harness->model.disease.baseRatesText(),
              sp(4) + "0.50" + sp(14) + "0.30" + sp(14) + "0.20" + sp(5) + "Base Rates");
}

TEST(ScenarioTexts, HeadingAndTableBody) {
    TestModel t;
    fillTables(t.harness->model.disease);
    // Besides returning the body, this call sets the heading label, so it has to run before the
    // caption is read.
    std::string body = t.harness->model.disease.symptomDiseaseText();
    // After one leading blank each name is padded to 15 characters: Flu with 12 blanks, Measles
    // with 8.
    EXPECT_EQ(t.harness->main().lblSvD.caption(), sp(1) + "Flu" + sp(12) + "Measles" + sp(8));
    // Each line prints as many values as its own row holds, two and then three, and ends with the
    // symptom's name. The name Unused has no row and must not appear.
    EXPECT_EQ(body, sp(4) + "1.00" + sp(14) + "0.00" + sp(5) + "Fever\r\n" + sp(4) + "0.35" +
                        sp(14) + "0.05" + sp(14) + "0.60" + sp(5) + "Rash\r\n");
}

TEST(ScenarioTexts, CompactSummaryOfTheFeedback) {
    TestModel t;
    fillTables(t.harness->model.disease);
    // The summary shortens diseases to their first letter and leaves out the symptom names.
    EXPECT_EQ(
        t.harness->model.disease.symptomDiseaseSummary(),
        sp(2) + "F" + sp(6) + "M" + sp(5) + "\r\n" + "1.00 0.00 \r\n" + "0.35 0.05 0.60 \r\n");
}

TEST(ShowScenarioTables, TheViewOptionsDecideWhatIsShown) {
    struct Case {
        bool baseRates, table;
        bool heading, baseLine, body;
    };
    // All four combinations of the two options. The heading belongs to both parts, so it shows as
    // soon as either one is on.
    const Case cases[] = {
        {false, false, false, false, false},
        {true, false, true, true, false},
        {false, true, true, false, true},
        {true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("ViewBaseRates ") + (c.baseRates ? "on" : "off") +
                     ", ViewSymptomDisease " + (c.table ? "on" : "off"));
        TestModel t;
        t.harness->run.settingIndex = 0;
        fillTables(t.harness->model.disease);
        frmOrvex& main = t.harness->main();
        t.harness->options().chkBaseRates.setValue(c.baseRates ? 1 : 0);
        t.harness->options().chkSVD.setValue(c.table ? 1 : 0);
        // Each element starts in the opposite state of the one expected.
        main.lblSvD.setVisible(!c.heading);
        // Starting from the opposite state means an element that showScenarioTables forgets to set
        // fails the case, whether it should be shown or hidden.
        main.lblBaseRates.setVisible(!c.baseLine);
        main.txtSvD.setVisible(!c.body);
        t.harness->model.disease.showScenarioTables();
        EXPECT_EQ(main.lblSvD.visible(), c.heading);
        EXPECT_EQ(main.lblBaseRates.visible(), c.baseLine);
        EXPECT_EQ(main.txtSvD.visible(), c.body);
        // Filled even when hidden.
        EXPECT_EQ(main.txtSvD.text(), sp(4) + "1.00" + sp(14) + "0.00" + sp(5) + "Fever\r\n" +
                                          sp(4) + "0.35" + sp(14) + "0.05" + sp(14) + "0.60" +
                                          sp(5) + "Rash\r\n");
        EXPECT_EQ(main.lblSvD.caption(), sp(1) + "Flu" + sp(12) + "Measles" + sp(8));
        // With the option off, the caption of the base-rate line is left open.
        if (c.baseRates) {
            EXPECT_EQ(main.lblBaseRates.caption(),
                      sp(4) + "0.50" + sp(14) + "0.30" + sp(14) + "0.20" + sp(5) + "Base Rates");
        }
    }
}

}  // namespace
}  // namespace orvex
