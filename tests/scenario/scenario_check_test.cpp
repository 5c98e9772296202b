// Scenario data that the model cannot run on stops the program with one message naming the
// table, the setting and the fault; base rates off 100 only warn.
#include <gtest/gtest.h>

#include "scenario_fixture.h"

namespace orvex {
namespace {

using testing::TestModel;
using Rows = std::vector<std::vector<int>>;
using Names = std::vector<std::string>;

// Both lists hold one term more than Ward uses: four diseases for three base rates and seven
// symptoms for six rows. A case that shortens or damages a list therefore has to replace or edit
// it here rather than rely on the default being tight.
const Names diseaseTerms{"Flu", "Cold", "Measles", "Mumps"};
const Names symptomTerms{"Fever", "Cough", "Rash", "Chills", "Nausea", "Ache", "Sneeze"};

// The defaults describe a complete scenario for the setting Ward that loads without a message. A
// case changes one aspect of a copy, so the message it gets can be traced to that change, and a
// new default must stay within every checked range or all cases fail together.
struct Content {
    std::vector<int> rates{50, 30, 20};
    // Six copies of a three-value row, one column for each entry in rates. A case that changes the
    // number of rates has to change the row width too, unless the mismatch is the fault it tests.
    Rows rows = Rows(6, {50, 50, 50});
    Names diseases = diseaseTerms;
    Names symptoms = symptomTerms;
    // SQL that runs after all the inserts, so an UPDATE in it finds its rows already there. It
    // carries values the typed members cannot hold, such as NULL, text and fractions.
    std::string extra;

    // The insert order matters because the cases address rows by rowid and expect the same number
    // in the message: test length 2 is 45, test length 6 is 60, treatment 1 is Rest. With no rates
    // the base-rate insert is left out entirely, since the helper would otherwise write a row
    // whose Count is 0.
    std::string sql() const {
        return testing::optionsRow("Ward") + testing::vocabulary("Disease", diseases) +
               testing::vocabulary("Symptom", symptoms) +
               (rates.empty() ? "" : testing::baseRates("Ward", rates)) +
               testing::symptomRows("Ward", rows) + testing::patientRow("Ann Example") +
               // Six test lengths and two treatments with the chances of Ward's three diseases;
               // the columns of further diseases stay empty.
               "INSERT INTO [tblTests] VALUES ('Ward', 30), ('Ward', 45), ('Ward', 0), "
               "('Ward', 1440), ('Ward', 12.5), ('Ward', 60);\n"
               "INSERT INTO [tblTreatments] ([Setting], [Type], [D1+], [D2+], [D3+], [D1-], "
               "[D2-], [D3-]) VALUES ('Ward', 'Rest', 40, 30, 0, 0, 100, 5), "
               "('Ward', 'Antibiotics', 5, 80, 60, 10, 5, 0);\n" +
               extra;
    }
};

// The scenario load of the start-up sequence through the treatments, for the options row's
// own test-length profile.
void loadScenario(TestModel& t, bool newSubject) {
    // This has to come first: it sets the current subject and setting, loads and checks the base
    // rates, symptom rows and patients, and deals or restores the term orders. A fault in a test
    // length or treatment is thus only met after a new participant's orders are stored.
    testing::enterScenario(t, "jo", "Ward", 0, newSubject);
    t.harness->model.tests.loadTestTimes("Ward");
    t.harness->model.treatments.loadTreatments();
}

// The values go in by position, disease order before test order. Swapping the two arguments would
// still give valid SQL but would make the cases below fail on the wrong column.
std::string storedOrders(const std::string& diseases, const std::string& tests) {
    return "INSERT INTO [SubjectSettings] VALUES ('jo', 'Ward', '" + diseases + "', '" + tests +
           "');\n";
}

// Each case loads its own damaged database and expects the program to end with a single message.
// The cases also fix the order of the checks wherever one change breaks more than one rule,
// because only the first fault may be reported.
TEST(ScenarioCheck, BrokenScenarioDataStopsWithOneMessageNamingTableSettingAndFault) {
    struct Case {
        const char* fault;
        Content content;
        // True deals new term orders through loadVocabulary; false reads the stored ones through
        // restoreTermOrders. The cases with a damaged SubjectSettings row need false, or that row
        // would not be read back.
        bool newSubject;
        // Each fragment must occur somewhere in the message. Their order and the words between
        // them are not compared, so the wording can change as long as table, setting and fault are
        // still named.
        Names fragments;
        // Found once the participant's term orders are stored, which a mended table leaves
        // valid.
        bool afterTermOrders = false;
    };
    // The helper below changes a copy of this content, so nothing one case alters reaches the
    // next.
    Content base;
    auto with = [&](auto change) {
        Content c = base;
        change(c);
        return c;
    };
    // Entries are filled by position, and those that leave out the last field get false for
    // afterTermOrders. Faults in tblTests and tblTreatments have to set it to true.
    const Case cases[] = {
        {"more than four diseases",
         with([](Content& c) {
             // Rates and row widths grow to five together, and the rates still add up to 100. The
             // four disease terms are then too few as well, yet the message must be about
             // tblBaseRates, so the disease count has to be judged before the vocabulary.
             c.rates = {20, 20, 20, 20, 20};
             c.rows = Rows(6, {9, 9, 9, 9, 9});
         }),
         true,
         {"tblBaseRates", "\"Ward\"", "5 diseases"}},
        {"no base-rate row at the setting's position",
         with([](Content& c) { c.rates = {}; }),
         true,
         {"tblBaseRates", "\"Ward\""}},
        {"a base rate above 100",
         with([](Content& c) {
             // These rates also miss a sum of 100, which alone would only warn. Exactly one
             // message is allowed, so the range error has to come without the sum warning before
             // it.
             c.rates = {120, 0, 0};
         }),
         true,
         {"tblBaseRates", "\"Ward\"", "120", "D1"}},
        {"seven symptom rows",
         with([](Content& c) {
             // Seven symptom terms are enough for seven rows, so the row count itself is the
             // fault.
             c.rows = Rows(7, {50, 50, 50});
         }),
         true,
         {"tblDiseaseSymptom", "\"Ward\"", "7 symptom rows"}},
        {"a probability above 100",
         with([](Content& c) {
             // Index 2 is reported as row 3 and the second value as D2: messages count from 1, the
             // vectors from 0.
             c.rows[2] = {50, 101, 50};
         }),
         true,
         {"tblDiseaseSymptom", "\"Ward\"", "101", "D2", "row 3"}},
        {"a negative probability",
         with([](Content& c) {
             // The last row and the first column, just below the lower limit of 0.
             c.rows[5] = {-1, 50, 50};
         }),
         true,
         {"tblDiseaseSymptom", "\"Ward\"", "-1", "row 6"}},
        {"a row with fewer disease columns than diseases",
         with([](Content& c) {
             // The row's own Count becomes 2 because symptomRows writes the length of the vector,
             // while the base rates still give three diseases.
             c.rows[3] = {50, 50};
         }),
         true,
         {"tblDiseaseSymptom", "\"Ward\"", "row 4", "2 disease columns"}},
        {"fewer disease terms than diseases",
         with([](Content& c) {
             // Two terms cannot name three diseases.
             c.diseases = {"Flu", "Cold"};
         }),
         true,
         {"tblVocabulary", "\"Ward\"", "2 disease terms"}},
        {"fewer symptom terms than rows",
         with([](Content& c) {
             // Four terms for six symptom rows, with the disease terms left sufficient.
             c.symptoms = {"Fever", "Cough", "Rash", "Chills"};
         }),
         true,
         {"tblVocabulary", "\"Ward\"", "4 symptom terms"}},
        {"no vocabulary at all",
         with([](Content& c) {
             // Both lists are too short here, and the one message must speak of the disease terms,
             // so these are counted first.
             c.diseases = {};
             c.symptoms = {};
         }),
         true,
         {"tblVocabulary", "\"Ward\"", "0 disease terms"}},
        {"a stored TestOrder shorter than the table",
         with([](Content& c) {
             // A stored test order needs one name for each symptom row: five names against six
             // rows. The disease order has its three names and is not at fault.
             c.extra = storedOrders("Flu,Cold,Measles", "Fever,Cough,Rash,Chills,Ache");
         }),
         false,
         {"SubjectSettings", "TestOrder", "\"Ward\"", "\"jo\"", "5 tests"}},
        {"a stored DiseaseOrder shorter than the diseases",
         with([](Content& c) {
             // The six test names match the six rows, which leaves the two-name disease order as
             // the only wrong length.
             c.extra = storedOrders("Flu,Cold", "Fever,Cough,Rash,Chills,Ache,Itch");
         }),
         false,
         {"SubjectSettings", "DiseaseOrder", "\"Ward\"", "2 diseases"}},
        {"a stored DiseaseOrder longer than the Count lowered since",
         with([](Content& c) {
             // A surplus is refused just like a shortage: four stored names against three base
             // rates. Taking the first three instead would hide that the scenario had changed
             // under the participant.
             c.extra = storedOrders("Flu,Cold,Measles,Mumps", "Fever,Cough,Rash,Chills,Ache,Itch");
         }),
         false,
         {"SubjectSettings", "DiseaseOrder", "\"jo\"", "\"Ward\"", "4 diseases", "3"}},
        // Stored numbers are judged before they are narrowed to 16 bits (65576 would be 40).
        {"a base rate beyond 16 bits",
         with([](Content& c) { c.extra = "UPDATE [tblBaseRates] SET [D1] = 65576;"; }),
         true,
         {"tblBaseRates", "\"Ward\"", "row 1", "D1", "65576"}},
        {"an empty base rate",
         with([](Content& c) { c.extra = "UPDATE [tblBaseRates] SET [D2] = NULL;"; }),
         true,
         {"tblBaseRates", "\"Ward\"", "row 1", "D2", "empty"}},
        {"a base rate that is text",
         with([](Content& c) { c.extra = "UPDATE [tblBaseRates] SET [D3] = 'abc';"; }),
         true,
         {"tblBaseRates", "\"Ward\"", "D3", "\"abc\""}},
        {"a fraction of a percent",
         with([](Content& c) { c.extra = "UPDATE [tblBaseRates] SET [D1] = 49.5;"; }),
         true,
         {"tblBaseRates", "\"Ward\"", "D1", "49.5"}},
        {"a probability beyond 16 bits",
         with([](Content& c) {
             // Cut to 16 bits this would be 65636 - 65536 = 100, a valid probability, so the range
             // check has to see the stored number.
             c.extra = "UPDATE [tblDiseaseSymptom] SET [D2] = 65636 WHERE rowid = 3;";
         }),
         true,
         {"tblDiseaseSymptom", "\"Ward\"", "row 3", "D2", "65636"}},
        {"an empty probability",
         with([](Content& c) {
             // Empty text must be reported as empty, just as NULL is in the base-rate case, and
             // not as text that fails to be a number.
             c.extra = "UPDATE [tblDiseaseSymptom] SET [D1] = '' WHERE rowid = 1;";
         }),
         true,
         {"tblDiseaseSymptom", "\"Ward\"", "row 1", "D1", "empty"}},
        {"a patient's health above 100",
         with([](Content& c) { c.extra = "UPDATE [tblPatients] SET [Health] = 120;"; }),
         true,
         {"tblPatients", "\"Ward\"", "row 1", "Ann Example", "Health", "120"}},
        {"a patient without health",
         with([](Content& c) { c.extra = "UPDATE [tblPatients] SET [Health] = NULL;"; }),
         true,
         {"tblPatients", "row 1", "Health", "empty"}},
        {"a patient's age beyond 16 bits",
         with([](Content& c) { c.extra = "UPDATE [tblPatients] SET [Age] = 65576;"; }),
         true,
         {"tblPatients", "row 1", "Age", "65576"}},
        // The term orders are stored comma-separated.
        {"a disease term with a comma",
         with([](Content& c) {
             // Stored as "Flu, type A,Cold,Measles" this would split into four names for three
             // diseases on the next login.
             c.diseases = {"Flu, type A", "Cold", "Measles"};
         }),
         true,
         {"tblVocabulary", "\"Flu, type A\"", "\"Ward\"", "comma"}},
        {"a symptom term with a comma",
         with([](Content& c) { c.symptoms.push_back("Itch,dry"); }),
         true,
         {"tblVocabulary", "\"Itch,dry\"", "comma"}},
        // Names: two positions of one name cannot be told apart on screen or in the record.
        {"a disease term given twice",
         with([](Content& c) {
             // The fault is reported at the later of the two positions, so the third term is named
             // and not the first.
             c.diseases = {"Flu", "Cold", "Flu"};
         }),
         true,
         {"tblVocabulary", "disease term 3", "Term", "\"Flu\"", "twice", "\"Ward\""}},
        {"a symptom term given twice",
         with([](Content& c) { c.symptoms[5] = "Cough"; }),
         true,
         {"tblVocabulary", "symptom term 6", "\"Cough\"", "twice"}},
        {"an empty disease term",
         with([](Content& c) { c.diseases[1] = ""; }),
         true,
         {"tblVocabulary", "disease term 2", "Term", "empty", "\"Ward\""}},
        {"a symptom term of blanks only",
         with([](Content& c) { c.symptoms[0] = "   "; }),
         true,
         {"tblVocabulary", "symptom term 1", "empty"}},
        {"a patient without a name",
         with([](Content& c) { c.extra = "UPDATE [tblPatients] SET [Name] = '';"; }),
         true,
         {"tblPatients", "row 1", "Name", "empty"}},
        // Test lengths: a finite number of minutes from 0 to a day.
        {"a negative test length",
         with(
             [](Content& c) { c.extra = "UPDATE [tblTests] SET [Length] = -30 WHERE rowid = 2;"; }),
         true,
         {"tblTests", "row 2", "\"Ward\"", "Length", "-30", "0 to 1440"},
         true},
        {"a test length beyond a day",
         with([](Content& c) {
             // One minute above the limit; the 1440 in row 4 stays valid.
             c.extra = "UPDATE [tblTests] SET [Length] = 1441 WHERE rowid = 6;";
         }),
         true,
         {"tblTests", "row 6", "Length", "1441", "0 to 1440"},
         true},
        {"a test length of 1e308 minutes",
         with([](Content& c) {
             // Still a finite double, so the range check has to catch it and not the check for
             // infinity. The fragments do not fix how so large a number is written out.
             c.extra = "UPDATE [tblTests] SET [Length] = 1e308 WHERE rowid = 1;";
         }),
         true,
         {"tblTests", "row 1", "Length", "0 to 1440"},
         true},
        {"an infinite test length",
         with([](Content& c) {
             // The literal is beyond the range of a double and becomes minus infinity, which the
             // message must call not finite instead of just too small.
             c.extra = "UPDATE [tblTests] SET [Length] = -1e999 WHERE rowid = 1;";
         }),
         true,
         {"tblTests", "row 1", "Length", "not a finite number", "0 to 1440"},
         true},
        {"a test length that is text",
         with([](Content& c) {
             // Text must not be read as 0, which would be a valid length.
             c.extra = "UPDATE [tblTests] SET [Length] = 'soon' WHERE rowid = 3;";
         }),
         true,
         {"tblTests", "row 3", "Length", "\"soon\""},
         true},
        {"an empty test length",
         with([](Content& c) {
             // The same holds for an empty field: 0 minutes is allowed, so a missing length has to
             // be told apart from it.
             c.extra = "UPDATE [tblTests] SET [Length] = NULL WHERE rowid = 4;";
         }),
         true,
         {"tblTests", "row 4", "Length", "empty"},
         true},
        // Treatments: chosen by name; chances are whole percentages for the setting's diseases.
        {"a chance to help above 100",
         with([](Content& c) {
             // Besides the row, the message gives the treatment's name, here Rest from the first
             // row.
             c.extra = "UPDATE [tblTreatments] SET [D2+] = 130 WHERE rowid = 1;";
         }),
         true,
         {"tblTreatments", "row 1", "\"Ward\"", "D2+", "\"Rest\"", "130", "0 to 100"},
         true},
        {"a negative chance to hurt",
         with([](Content& c) {
             // The chances to hurt are checked as well as those to help, with the same lower limit
             // of 0.
             c.extra = "UPDATE [tblTreatments] SET [D3-] = -5 WHERE rowid = 2;";
         }),
         true,
         {"tblTreatments", "row 2", "D3-", "\"Antibiotics\"", "-5"},
         true},
        {"a fraction of a percent of help",
         with([](Content& c) {
             // 12.5 is accepted as a test length but not as a chance.
             c.extra = "UPDATE [tblTreatments] SET [D1+] = 12.5 WHERE rowid = 2;";
         }),
         true,
         {"tblTreatments", "row 2", "D1+", "12.5"},
         true},
        {"an empty chance of one of the diseases",
         with([](Content& c) {
             // D3 belongs to Ward's third disease, so it needs a number; an empty column is
             // accepted only past the setting's last disease.
             c.extra = "UPDATE [tblTreatments] SET [D3+] = NULL WHERE rowid = 1;";
         }),
         true,
         {"tblTreatments", "row 1", "D3+", "empty"},
         true},
        {"a treatment given twice",
         with([](Content& c) {
             // The second row takes the name of the first, and the second is the one reported.
             c.extra = "UPDATE [tblTreatments] SET [Type] = 'Rest' WHERE rowid = 2;";
         }),
         true,
         {"tblTreatments", "row 2", "Type", "\"Rest\"", "twice", "\"Ward\""},
         true},
        {"a treatment without a name",
         with([](Content& c) {
             // The row still holds valid chances, so the missing name alone has to stop the load.
             c.extra = "UPDATE [tblTreatments] SET [Type] = '' WHERE rowid = 2;";
         }),
         true,
         {"tblTreatments", "row 2", "Type", "empty"},
         true},
    };
    for (const Case& c : cases) {
        // Puts the case's description into every failure below, which otherwise would not show
        // which entry was running.
        SCOPED_TRACE(c.fault);
        // A fresh model and database for each case, so messages and stored orders do not add up
        // across the loop.
        TestModel t(c.content.sql().c_str());
        // Not 0 throughout: the cases built with storedOrders start with one row, so the later
        // check compares with this count.
        std::size_t storedBefore = t.rows("SELECT * FROM [SubjectSettings]").size();
        // The end of the program arrives as an exception, so the checks below can still look at
        // what was shown and stored.
        EXPECT_THROW(loadScenario(t, c.newSubject), ui::ProgramEnded);
        // This must be an ASSERT because the next lines index the first message. When it fails it
        // leaves the whole test, and the remaining cases do not run.
        ASSERT_EQ(t.host.shown.size(), 1u);
        EXPECT_EQ(t.host.shown[0].title, "Scenario data error");
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(t.host.shown[0].prompt.find(fragment), std::string::npos)
                << "'" << fragment << "' missing from: " << t.host.shown[0].prompt;
        // A broken assignment is never stored, so a mended scenario starts afresh.
        if (!c.afterTermOrders) {
            // The test-length and treatment cases are skipped because their new participant's row
            // has rightly been written by then, making the count 1 instead of 0.
            EXPECT_EQ(t.rows("SELECT * FROM [SubjectSettings]").size(), storedBefore);
        }
        // The connection must be closed on the failing path too, not only after a full load.
        EXPECT_FALSE(t.database->isOpen());
    }
}

// The edges of the ranges are sound: lengths of 0, a fraction and a whole day; chances of 0 and
// 100; chances of diseases the setting does not have left empty.
TEST(ScenarioCheck, LengthsAndChancesAtTheEdgesOfTheirRangesLoadWithoutAMessage) {
    TestModel t(Content{}.sql().c_str());
    // Goes through the tests and treatments as well, since those hold the edge values.
    loadScenario(t, true);
    EXPECT_TRUE(t.host.shown.empty());
    std::vector<std::string> lengths;
    // The labels are read in stored order; 12.5 must keep its fraction and 1440 must stay in
    // minutes.
    for (auto& label : t.harness->main().lblTestTime) lengths.push_back(label.caption());
    EXPECT_EQ(lengths, (std::vector<std::string>{"30", "45", "0", "1440", "12.5", "60"}));
    ASSERT_EQ(t.harness->model.treatments.treatments.size(), 2u);
    // Index 1 is the second disease, so this is D2- of Rest, a chance at the upper limit.
    EXPECT_EQ(t.harness->model.treatments.treatments[0].hurt[1], 100);
}

TEST(ScenarioCheck, BaseRatesOffOneHundredWarnOnceAndLoadAsTheyAre) {
    // One sum below 100 and one above, 90 and 120, with every single rate inside 0 to 100 so that
    // no range error gets in the way.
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
        // The rates stay unscaled: 50, 30, 10 is not stretched to fill 100.
        EXPECT_EQ(t.harness->model.disease.currentBaseRates().rates,
                  std::vector<std::int16_t>(rates.begin(), rates.end()));
        EXPECT_EQ(t.harness->model.disease.diseaseCount, 3);
        // Unlike a broken scenario, one with a warning goes on to deal and store the term orders.
        EXPECT_EQ(t.rows("SELECT * FROM [SubjectSettings]").size(), 1u);
    }
}

TEST(ScenarioCheck, ABaseRateRowOfAnotherNameIsUsedByPositionWithOneWarningNamingBoth) {
    // The first set adds up to 100, so only the name is off. The second is off in both ways, and
    // both faults must share a single warning.
    for (std::vector<int> rates : {std::vector<int>{100, 0, 0}, std::vector<int>{10, 0, 0}}) {
        Content content;
        // Sorts before "Ward", so it is the row at Ward's position 0.
        content.extra = testing::baseRates("Aardvark", rates);
        TestModel t(content.sql().c_str());
        testing::enterScenario(t, "jo", "Ward", 0, true);
        SCOPED_TRACE(rates[0]);
        ASSERT_EQ(t.host.shown.size(), 1u);
        EXPECT_EQ(t.host.shown[0].title, "Scenario data warning");
        EXPECT_NE(t.host.shown[0].prompt.find("\"Ward\""), std::string::npos);
        EXPECT_NE(t.host.shown[0].prompt.find("\"Aardvark\""), std::string::npos);
        if (rates[0] != 100) {
            // The comma is part of the match: without it a sum of 100 would pass as well.
            EXPECT_NE(t.host.shown[0].prompt.find("add up to 10,"), std::string::npos);
        }
        // The rates in use are Aardvark's, not Ward's own 50, 30, 20, so the name mismatch changes
        // nothing but the warning.
        EXPECT_EQ(t.harness->model.disease.currentBaseRates().rates,
                  std::vector<std::int16_t>(rates.begin(), rates.end()));
    }
}

TEST(ScenarioCheck, TheDemoScenariosLoadWithoutAnyMessage) {
    // Each setting is paired with its position among the sorted base-rate rows, by which its row
    // is found; a setting added before them in the alphabet would shift both numbers.
    for (auto [setting, index] : {std::pair{"Clinic", 0}, std::pair{"Emergency", 1}}) {
        SCOPED_TRACE(setting);
        TestModel t;
        testing::enterScenario(t, "jo", setting, index, true);
        EXPECT_TRUE(t.host.shown.empty());
        EXPECT_EQ(t.harness->model.disease.diseaseCount,
                  t.harness->model.disease.currentBaseRates().count);
        // A new participant gets all symptom terms, which may outnumber the rows but must not fall
        // short of them.
        EXPECT_GE(t.harness->model.disease.symptomCount, t.harness->model.disease.symptomRowCount);
    }
}

}  // namespace
}  // namespace orvex
