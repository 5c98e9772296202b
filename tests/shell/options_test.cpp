// The scenario list, the loading of a scenario's options into the options screen, and the rules
// that tie the options screen's controls together.
#include <gtest/gtest.h>

#include <map>

#include "screens/frmOptions.h"
#include "shell/frmLogin.h"
#include "support/test_app.h"

namespace orvex {
namespace {

using testing::TestApp;

// One tblAppDefault row: the given fields over a plain default row.
std::string optionsRow(const std::string& setting, const std::string& fields = "",
                       const std::string& values = "") {
    // The extra fields and values are spliced straight into the SQL, so both strings start with a
    // comma and list their entries in the same order. A quote inside the setting has to arrive
    // already doubled. The closing semicolon and newline let several rows be joined into one
    // script.
    return "INSERT INTO [tblAppDefault] ([Setting], [TestLengthSetting], [Time], [SimRate], "
           "[StartHour], [StartMin], [InitScore], [TestCost], [MaxBeliefCost], [HealAward]" +
           fields + ") VALUES ('" + setting + "', 'lengths', 5, 4, 1, 0, 2000, 25, 50, 2" + values +
           ");\n";
}

// Mirrors the order the loading depends on: the run's current setting is stored first, because
// loadOptions takes no argument and finds its row by that name. The returned screen belongs to the
// app, so the reference must not outlive t.
frmOptions& loadOptionsOf(TestApp& t, const std::string& setting) {
    t.app->run.currentSetting = setting;
    t.app->appLoad.loadOptions();
    return t.app->options();
}

// The rows go in as Zeta, Alpha, Mid, so neither insertion order nor its reverse can pass for
// sorted order.
TEST(ScenarioList, IsSortedBySettingWithTheFirstChosen) {
    TestApp t((optionsRow("Zeta") + optionsRow("Alpha") + optionsRow("Mid")).c_str());
    t.app->appLoad.loadSettingsList();
    frmLogin& login = t.app->login();
    EXPECT_EQ(login.cboType.items(), (std::vector<std::string>{"Alpha", "Mid", "Zeta"}));
    EXPECT_EQ(login.cboType.text(), "Alpha");
    // Loading opens the database for itself and has to leave it closed again; the other load tests
    // hold it to the same rule, on the failing paths too.
    EXPECT_FALSE(t.database->isOpen());
}

// The script inserts no row, so there is no first entry to choose; loading must cope with that and
// leave the text empty instead of failing.
TEST(ScenarioList, EmptyTableLeavesListAndTextEmpty) {
    TestApp t("SELECT 1;");
    t.app->appLoad.loadSettingsList();
    EXPECT_TRUE(t.app->login().cboType.items().empty());
    EXPECT_EQ(t.app->login().cboType.text(), "");
}

TEST(LoadOptions, FillsEveryControlOfTheScreen) {
    TestApp t(optionsRow("Ward",
                         ", [TestBuffer], [BeliefBuffer], [CyclePatients], [Normalize], "
                         "[ViewBaseRates], [BestTreatment], [ShowOptions]",
                         ", 3, 4, 1, 1, 1, 1, NULL")
                  .c_str());
    // Time and SimRate move away from the plain row's 5 and 4 to two different numbers, so a
    // slider fed from the wrong column would show. Without a WHERE the update touches every row,
    // which is fine with a single scenario.
    t.execute("UPDATE [tblAppDefault] SET [Time] = 12, [SimRate] = 7");
    t.app->login().cboType.setText("Ward");  // the scenario chosen at login names the screen
    frmOptions& options = loadOptionsOf(t, "Ward");
    // The test length setting has no control on this screen; it is read from the same row but kept
    // in the run's state.
    EXPECT_EQ(t.app->run.testLengthSetting, "lengths");
    EXPECT_EQ(options.caption(), "Options - Scenario: Ward");
    EXPECT_EQ(options.hsbLength.value(), 12);
    EXPECT_EQ(options.lblLength.caption(), "12");
    EXPECT_EQ(options.hsbRate.value(), 7);
    EXPECT_EQ(options.lblRate.caption(), "7");
    EXPECT_EQ(options.txtInitScore.text(), "2000");
    EXPECT_EQ(options.txtTestCost.text(), "25");
    EXPECT_EQ(options.txtBeliefCost.text(), "50");
    EXPECT_EQ(options.txtHealAward.text(), "2");
    EXPECT_EQ(options.txtTestBuffer.text(), "3");
    EXPECT_EQ(options.txtBeliefBuffer.text(), "4");
    EXPECT_TRUE(options.chkCycle.checked());
    EXPECT_TRUE(options.chkNormalize.checked());
    EXPECT_TRUE(options.chkBaseRates.checked());
    EXPECT_TRUE(options.chkBestTreatment.checked());
    EXPECT_FALSE(options.chkOptionsFrequency.checked());  // Null counts as No
    // The row gives no DoTreatments, so the box stays clear on the column's own default.
    EXPECT_FALSE(options.chkTreatments.checked());
    EXPECT_FALSE(t.database->isOpen());
}

// Hour 9 with minute 5 must read 09 and 05, while 11 and 30 stay as they are. Midnight checks that
// a zero is written as 00 and not as an empty or one-digit text.
TEST(LoadOptions, StartTimeIsPaddedToTwoDigits) {
    struct {
        int hour, minute;
        const char* hourText;
        const char* minuteText;
    } cases[] = {
        {9, 5, "09", "05"},
        {11, 30, "11", "30"},
        {0, 0, "00", "00"},
        {12, 59, "12", "59"},
    };
    for (const auto& c : cases) {
        // Every case gets its own app and database, so no text left in the boxes by one case can
        // satisfy the next.
        TestApp t(optionsRow("Ward").c_str());
        t.execute("UPDATE [tblAppDefault] SET [StartHour] = ?, [StartMin] = ?", {c.hour, c.minute});
        frmOptions& options = loadOptionsOf(t, "Ward");
        EXPECT_EQ(options.txtTime[0].text(), c.hourText);
        EXPECT_EQ(options.txtTime[1].text(), c.minuteText);
    }
}

// With treatments on, -1 selects the risk box, 1 or NULL the one-treatment box, and 0 neither.
// With treatments off, NULL selects neither, yet a stored -1 still ticks the risk box. The two
// boxes are never ticked together.
TEST(LoadOptions, TreatmentPropertyWithDoTreatments) {
    struct {
        const char* doTreatments;
        const char* property;
        int treatments, one, risk;
    } cases[] = {
        {"1", "-1", 1, 0, 1}, {"1", "NULL", 1, 1, 0}, {"1", "1", 1, 1, 0},
        {"1", "0", 1, 0, 0},  {"0", "NULL", 0, 0, 0}, {"0", "-1", 0, 0, 1},
    };
    for (const auto& c : cases) {
        TestApp t(optionsRow("Ward", ", [DoTreatments], [TreatmentProperty]",
                             std::string(", ") + c.doTreatments + ", " + c.property)
                      .c_str());
        frmOptions& options = loadOptionsOf(t, "Ward");
        // The label, such as 1/NULL, names the failing combination, since every case runs through
        // the same expectations.
        std::string label = std::string(c.doTreatments) + "/" + c.property;
        EXPECT_EQ(options.chkTreatments.value(), c.treatments) << label;
        EXPECT_EQ(options.chkOneTreatment.value(), c.one) << label;
        EXPECT_EQ(options.chkRisk.value(), c.risk) << label;
        // No message may appear: NULL, -1, 0 and 1 are all accepted values, unlike those of the
        // next test.
        EXPECT_TRUE(t.host.shown.empty()) << label;
    }
}

// The three values fail in different ways: a whole number outside the accepted set, a fraction
// that must not be rounded to 0 or 1, and a text. None may fall back silently to a default mode.
TEST(LoadOptions, AnyOtherTreatmentPropertyEndsTheProgramAfterItsMessage) {
    for (const char* property : {"2", "0.5", "'one'"}) {
        TestApp t(
            optionsRow("Ward", ", [TreatmentProperty]", std::string(", ") + property).c_str());
        // Ending the program surfaces here as the exception ui::ProgramEnded, which lets the test
        // go on to inspect the message and the database afterwards.
        EXPECT_THROW(loadOptionsOf(t, "Ward"), ui::ProgramEnded) << property;
        ASSERT_EQ(t.host.shown.size(), 1u);
        EXPECT_EQ(t.host.shown[0].prompt,
                  "Error in TreatmentProperty of options in database file, table tblAppDefault");
        EXPECT_EQ(t.host.shown[0].title, "Orvex");
        EXPECT_FALSE(t.database->isOpen());
    }
}

// Each prompt is built from the table, the scenario, the field's label with its column in
// brackets, the stored value and the permitted range. A change to a limit or a label therefore has
// to be made here as well.
TEST(LoadOptions, ANumberOutsideItsRangeEndsTheProgramNamingTheRowTheFieldAndTheRange) {
    struct {
        const char* field;
        const char* value;
        const char* prompt;
    } cases[] = {
        {"HealAward", "400",
         "tblAppDefault, setting Ward, Heal Award (HealAward): 400 is outside 0 to 327."},
        {"MaxBeliefCost", "100000",
         "tblAppDefault, setting Ward, Maximum Belief Cost (MaxBeliefCost): 100000 is outside 0 "
         "to 32767."},
        {"TestCost", "-1",
         "tblAppDefault, setting Ward, Test Cost (TestCost): -1 is outside 0 to 32767."},
        {"InitScore", "2147480000",
         "tblAppDefault, setting Ward, Initial Score (InitScore): 2147480000 is outside "
         "-1000000000 to 1000000000."},
    };
    for (const auto& c : cases) {
        TestApp t(optionsRow("Ward").c_str());
        // The row is inserted with valid numbers and only the one field is spoiled, so the message
        // can come from no other column.
        t.execute(std::string("UPDATE [tblAppDefault] SET [") + c.field + "] = " + c.value);
        EXPECT_THROW(loadOptionsOf(t, "Ward"), ui::ProgramEnded) << c.field;
        // Comparing against a one-element list also checks that a single message is shown before
        // the program ends.
        EXPECT_EQ(t.host.prompts(), std::vector<std::string>{c.prompt});
        EXPECT_FALSE(t.database->isOpen());
    }
    // At the limits the row loads.
    TestApp t(optionsRow("Ward").c_str());
    // Both limits are inclusive: 327 is the highest heal award and -1000000000 the lowest initial
    // score that still load.
    t.execute("UPDATE [tblAppDefault] SET [HealAward] = 327, [InitScore] = -1000000000");
    EXPECT_EQ(loadOptionsOf(t, "Ward").txtHealAward.text(), "327");
    EXPECT_TRUE(t.host.shown.empty());
}

// The table does hold a scenario, just not the one asked for, so a lookup that took whichever row
// came first would fail here.
TEST(LoadOptions, MissingScenarioRowEndsTheProgram) {
    TestApp t(optionsRow("Ward").c_str());
    EXPECT_THROW(loadOptionsOf(t, "Gone"), ui::ProgramEnded);
    ASSERT_EQ(t.host.shown.size(), 1u);
    EXPECT_EQ(t.host.shown[0].prompt, "Settings in tblappdefault were somehow deleted");
    EXPECT_EQ(t.host.shown[0].title, "Weird option load error");
}

TEST(LoadOptions, ScenarioNamesWithQuotesAndWildcardsAreMatchedLiterally) {
    // The doubled quote is SQL escaping, and the stored name is Dr's_100%. If the quote were
    // turned into a one-character wildcard, the search for Dr_s_100% would also fit Drxs_1000; its
    // score of 7 against 2000 tells which row was read.
    TestApp t((optionsRow("Dr''s_100%") + optionsRow("Drxs_1000")).c_str());
    t.execute("UPDATE [tblAppDefault] SET [InitScore] = 7 WHERE [Setting] = 'Drxs_1000'");
    EXPECT_EQ(loadOptionsOf(t, "Dr's_100%").txtInitScore.text(), "2000");
    EXPECT_TRUE(t.host.shown.empty());
}

// The two lower boxes behave like a pair of radio buttons beneath the treatments box. Ticking
// treatments picks one-treatment by default, choosing either clears the other, and unticking
// treatments clears and disables both.
TEST(OptionsScreen, TreatmentBoxesFollowTheirRules) {
    TestApp t(optionsRow("Ward").c_str());
    frmOptions& o = t.app->options();
    o.show();
    // Setting the value from code has to run the same rules as a click, since loading a scenario
    // also changes the boxes without the user.
    o.chkTreatments.setValue(1);
    EXPECT_EQ(o.chkOneTreatment.value(), 1);
    EXPECT_EQ(o.chkRisk.value(), 0);
    EXPECT_TRUE(o.chkRisk.enabled());
    o.chkRisk.click();
    EXPECT_EQ(o.chkRisk.value(), 1);
    EXPECT_EQ(o.chkOneTreatment.value(), 0);
    o.chkOneTreatment.click();
    EXPECT_EQ(o.chkOneTreatment.value(), 1);
    EXPECT_EQ(o.chkRisk.value(), 0);
    o.chkTreatments.click();
    EXPECT_EQ(o.chkOneTreatment.value(), 0);
    EXPECT_EQ(o.chkRisk.value(), 0);
    EXPECT_FALSE(o.chkOneTreatment.enabled());
    EXPECT_FALSE(o.chkRisk.enabled());
}

// keyPress returns the key that goes on to the box, or 0 when the key is swallowed. A third digit
// is refused unless it replaces selected text.
TEST(OptionsScreen, StartTimeBoxesTakeTwoDigitsUnlessTextIsSelected) {
    TestApp t(optionsRow("Ward").c_str());
    t.app->options().show();
    ui::TextBox& hour = t.app->options().txtTime[0];
    hour.setText("1");
    EXPECT_EQ(hour.keyPress('2'), '2');
    hour.setText("12");
    EXPECT_EQ(hour.keyPress('3'), 0);
    // With one of the two characters selected, typing 3 replaces it, so the text stays two
    // characters long and the key is let through.
    hour.setSelection(1, 1);
    EXPECT_EQ(hour.keyPress('3'), '3');
    EXPECT_EQ(hour.keyPress(ui::keyBackspace), ui::keyBackspace);
    EXPECT_EQ(hour.keyPress('a'), 0);
    EXPECT_EQ(hour.keyPress(':'), 0);
}

TEST(OptionsScreen, SlidersShowTheirValue) {
    TestApp t(optionsRow("Ward").c_str());
    frmOptions& o = t.app->options();
    o.show();
    // No scenario has been loaded, so the label shows the slider's own starting value of 1 and not
    // the row's 5. It has to be filled when the screen appears, not just on the first change.
    EXPECT_EQ(o.lblLength.caption(), "1");
    o.hsbLength.scrollTo(17);
    EXPECT_EQ(o.lblLength.caption(), "17");
    // The user's scrolling above and a value set from code here must both refresh the label.
    o.hsbRate.setValue(20);
    EXPECT_EQ(o.lblRate.caption(), "20");
}

// Each option the modules use reads its own control at the call, by the one rule of a box's
// number; every column the options are recorded under reads as the option of that name.
TEST(OptionValues, EachReadsItsOwnControlWhenAsked) {
    // The screen stands alone here, without app or database, so the values can come from nowhere
    // but its controls.
    frmOptions options("Ward");
    // The texts cover the reading rule: a leading number counts and the rest is ignored, so "7
    // points" gives 7, while an empty or purely alphabetic text gives 0.
    options.txtHealAward.setText("7 points");
    options.txtBeliefCost.setText("12.5");
    options.txtTestCost.setText("-3");
    options.txtTestBuffer.setText("");
    options.txtBeliefBuffer.setText("abc");
    options.txtInitScore.setText("850.9");
    options.txtTime[0].setText("09");
    options.txtTime[1].setText("5");
    options.hsbLength.setValue(12);
    options.hsbRate.setValue(7);
    EXPECT_EQ(options.healAward(), 7);
    EXPECT_EQ(options.maxBeliefCost(), 12.5);
    EXPECT_EQ(options.testCost(), -3);
    EXPECT_EQ(options.testBuffer(), 0);
    EXPECT_EQ(options.beliefBuffer(), 0);
    EXPECT_EQ(options.initialScore(), 850);
    EXPECT_EQ(options.startHour(), 9);
    EXPECT_EQ(options.startMinute(), 5);
    EXPECT_EQ(options.minutesPerPatient(), 12);
    EXPECT_EQ(options.simulationRate(), 7);

    // number() gives the box's number with its fraction, so InitScore is 850.9 here although
    // initialScore() returned 850 above.
    const std::map<std::string, double> byColumn{{"InitScore", 850.9},    {"TestBuffer", 0},
                                                 {"BeliefBuffer", 0},     {"TestCost", -3},
                                                 {"MaxBeliefCost", 12.5}, {"HealAward", 7}};
    // Equal sizes together with at(), which throws on an unknown column, make the map and the
    // screen's list of number boxes match in both directions. A new number box therefore needs an
    // entry here.
    ASSERT_EQ(frmOptions::numberBoxes().size(), byColumn.size());
    for (const auto& box : frmOptions::numberBoxes())
        EXPECT_EQ(options.number(box), byColumn.at(std::string(box.column))) << box.column;

    // Changing the controls after the first reading shows that the values are not cached: the next
    // call gives the new 40 and 3.
    options.txtHealAward.setText("40");
    options.hsbRate.setValue(3);
    EXPECT_EQ(options.healAward(), 40);
    EXPECT_EQ(options.simulationRate(), 3);
}

// A score is the whole part below its number, held within 32 bits; the stored score at login
// and the box's are read by this one rule.
TEST(OptionValues, AScoreIsTheWholeNumberNotAboveItHeldWithin32Bits) {
    // -0.5 gives -1 because the number is rounded down, not cut off toward zero. 1e12 stops at the
    // largest 32-bit value. 1000031700 passes unchanged, so the limit of 1000000000 applied when a
    // scenario loads is not applied here. The lowest value is written as a subtraction because
    // 2147483648 does not fit an int literal.
    const struct {
        const char* text;
        std::int32_t score;
    } cases[] = {{"2000", 2000},
                 {"-0.5", -1},
                 {"1e12", 2'147'483'647},
                 {"-1e12", -2'147'483'647 - 1},
                 {"1000031700", 1'000'031'700},
                 {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(frmOptions::scoreNumber(c.text), c.score) << c.text;
}

// The running score shown in the box counts as carried until something else stands there.
TEST(OptionValues, TheCarriedScoreIsCarriedUntilTypedOver) {
    frmOptions options("Ward");
    EXPECT_FALSE(options.initScoreCarried());  // the scenario's initial score
    options.txtInitScore.setText("");
    EXPECT_FALSE(options.initScoreCarried());  // an emptied box is typed, not carried
    // carryScore both writes the text and marks it as carried; the same digits set through setText
    // would not be enough to tell the two origins apart by eye.
    options.carryScore("1980");
    EXPECT_EQ(options.txtInitScore.text(), "1980");
    EXPECT_TRUE(options.initScoreCarried());
    options.txtInitScore.setText("1981");
    EXPECT_FALSE(options.initScoreCarried());
}

}  // namespace
}  // namespace orvex
