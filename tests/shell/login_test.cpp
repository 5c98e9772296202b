// Login and subject registration.
#include <gtest/gtest.h>

#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "support/test_app.h"

namespace orvex {
namespace {

using testing::TestApp;

// Drives the login and subject screens through their controls and reads back what they leave in
// the run state, the message list and the SubjectInfo table. Each test starts with a new TestApp,
// its settings loaded and the login screen showing. A new name opens the subject screen as a modal
// form inside the click on Ok, so a test must register its answer, with answerSubjectScreen or
// onModal, before it logs in.
struct LoginTest : ::testing::Test {
    TestApp t;
    frmLogin& login() { return t.app->login(); }
    void SetUp() override {
        // Loaded before the login screen is used: Ok accepts a scenario only if it is in this
        // list.
        t.app->appLoad.loadSettingsList();
        t.app->login().show();
    }
    // Fills in the subject screen when it comes up.
    void answerSubjectScreen(const std::string& age = "30", const std::string& major = "Psychology",
                             const std::string& history = "") {
        // The handler runs later, when the screen opens, so the answers are captured by copy;
        // references to the parameters would dangle by then.
        t.host.onModal("frmNewSubject", [=, this](ui::Form&) {
            frmNewSubject& s = t.app->newSubject();
            s.txtAge.setText(age);
            s.boxMajor.setText(major);
            s.txtHistory.setText(history);
            s.btnBegin.click();
            if (s.visible()) s.btnCancel.click();  // refused: give up, as a participant might
        });
    }
    // Shows the screen first because a successful login hides it, which lets one test log in
    // several times. The click respects a disabled Ok; tests that need to get past that call
    // cmdOk_Click directly.
    void logIn(const std::string& name, const std::string& scenario = "Clinic") {
        login().show();
        login().txtName.setText(name);
        login().cboType.setText(scenario);
        login().cmdOk.click();
    }
    std::vector<testing::Row> subjects() { return t.rows("SELECT * FROM [SubjectInfo]"); }
};

TEST_F(LoginTest, OkIsEnabledOnlyForANonBlankNameAndAListedScenario) {
    EXPECT_FALSE(login().cmdOk.enabled());
    login().txtName.setText("   ");
    EXPECT_FALSE(login().cmdOk.enabled());
    login().txtName.setText(" jo ");
    // The scenario box has not been touched yet, so it must already hold a listed scenario. The
    // spaces around the name do no harm.
    EXPECT_TRUE(login().cmdOk.enabled());
    login().cboType.setText("clinic");
    EXPECT_FALSE(login().cmdOk.enabled());
    login().cboType.chooseItem(1);
    EXPECT_TRUE(login().cmdOk.enabled());
}

TEST_F(LoginTest, BlankNameDoesNothingEvenWhenOkIsReached) {
    login().txtName.setText("   ");
    // Calls the handler itself, since a click on the disabled button would not reach it.
    login().cmdOk_Click();
    EXPECT_TRUE(t.host.shown.empty());
    EXPECT_TRUE(t.host.modalShown.empty());
    EXPECT_TRUE(login().visible());
}

TEST_F(LoginTest, ScenarioDifferingOnlyInLetterCaseIsRefused) {
    logIn("jo", "CLINIC");
    EXPECT_TRUE(t.host.shown.empty());  // Ok stays disabled for an unlisted scenario
    login().cmdOk_Click();              // and when reached all the same, refuses it
    ASSERT_EQ(t.host.prompts(),
              std::vector<std::string>{
                  "Inappropriate setting.  Please choose from list or update database"});
    EXPECT_EQ(t.host.shown[0].title, "Orvex");
    EXPECT_TRUE(login().visible());
    // -1 means that no scenario has been taken; a successful login stores an index, such as 1 for
    // Emergency.
    EXPECT_EQ(t.app->run.settingIndex, -1);
}

TEST_F(LoginTest, NewNameRegistersOnceAndIsKnownWithoutRegardToCase) {
    // Fixes the time so that the stored Date and Time can be compared exactly, zero padding
    // included: second 9 is stored as 09.
    t.host.clock = {2026, 3, 4, 14, 5, 9};
    answerSubjectScreen("25", "Nursing", "Two years as a nursing aide.");
    logIn("  Smith ", "Emergency");
    EXPECT_FALSE(login().visible());
    EXPECT_TRUE(login().isNewSubject);
    EXPECT_EQ(t.app->run.currentSubject, "Smith");
    EXPECT_EQ(t.app->run.currentSetting, "Emergency");
    EXPECT_EQ(t.app->run.settingIndex, 1);
    auto rows = subjects();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Subject"].text(), "Smith");
    EXPECT_EQ(rows[0]["Major"].text(), "Nursing");
    // The handler chooses no gender, so this is what gets stored when that choice is left alone.
    EXPECT_EQ(rows[0]["Gender"].text(), "Female");
    EXPECT_EQ(rows[0]["Age"].text(), "25");
    EXPECT_EQ(rows[0]["Date"].text(), "2026-03-04");
    EXPECT_EQ(rows[0]["Time"].text(), "14:05:09");
    EXPECT_EQ(rows[0]["History"].text(), "Two years as a nursing aide.");

    logIn("smith");
    EXPECT_FALSE(login().isNewSubject);
    EXPECT_EQ(t.host.modalShown.size(), 1u);  // no second subject screen
    EXPECT_EQ(subjects().size(), 1u);
}

// Another station registers the same new name while the participant here fills in the subject
// screen: its registration is the participant's, taken here without a dialog, and the trials
// here record the name as it was registered there.
TEST_F(LoginTest, ANameRegisteredAtAnotherStationMeanwhileIsTakenAsItWasRegistered) {
    t.host.onModal("frmNewSubject", [this](ui::Form&) {
        // Runs after the name check found nobody and before Begin stores the answers, so the
        // insert falls exactly between the two steps.
        t.execute(
            "INSERT INTO [SubjectInfo] ([Subject], [Major], [Age]) VALUES ('SMITH', 'Law', "
            "'41')");
        frmNewSubject& s = t.app->newSubject();
        s.txtAge.setText("25");
        s.boxMajor.setText("Nursing");
        s.btnBegin.click();
    });
    logIn("Smith");
    EXPECT_FALSE(login().visible());
    EXPECT_TRUE(t.host.shown.empty());
    EXPECT_EQ(t.app->run.currentSubject, "Smith");
    // The two fields part here: currentSubject keeps the spelling typed at this station,
    // participant takes the one in the table.
    EXPECT_EQ(t.app->run.conditions.participant, "SMITH");
    auto rows = subjects();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Major"].text(), "Law");
    EXPECT_EQ(rows[0]["Age"].text(), "41");
}

TEST_F(LoginTest, SubjectScreenChecksAgeAndMajorInOrder) {
    // The fourth case is the box left at its starting text, which is no major. The last shows that
    // letter case counts: Psychology is listed, psychology is not.
    struct {
        const char* age;
        const char* major;
        const char* message;
    } cases[] = {
        {"", "Psychology", "Please enter your age"},
        {"abc", "Psychology", "Please enter a numerical value for age"},
        {"twenty", "Psychology", "Please enter a numerical value for age"},
        {"25", "Major", "Please select one of the listed majors"},
        {"25", "Astrology", "Please select one of the listed majors"},
        {"25", "psychology", "Please select one of the listed majors"},
    };
    for (const auto& c : cases) {
        t.host.shown.clear();
        answerSubjectScreen(c.age, c.major);
        logIn("newcomer");
        ASSERT_EQ(t.host.prompts(), std::vector<std::string>{c.message}) << c.age << "/" << c.major;
        EXPECT_TRUE(login().visible());
        EXPECT_TRUE(subjects().empty());
    }
}

TEST_F(LoginTest, WrongMajorGivesTheMajorBoxTheFocus) {
    frmNewSubject& s = t.app->newSubject();
    s.show();
    s.txtAge.setText(" -3.5 ");  // any signed decimal number is a valid age
    s.boxMajor.setText("Major");
    s.btnBegin.click();
    EXPECT_TRUE(s.boxMajor.hasFocus());
    // The message about the major appears alone, which proves that the age passed, its surrounding
    // spaces included.
    EXPECT_EQ(t.host.prompts(), std::vector<std::string>{"Please select one of the listed majors"});
}

TEST_F(LoginTest, MajorListHasTwentyFiveSortedMajorsThenOther) {
    const auto& majors = frmNewSubject::majors();
    ASSERT_EQ(majors.size(), 26u);
    EXPECT_EQ(majors.back(), "Other");
    // Other is left out of the check: it stands after Psychology and would break the order.
    EXPECT_TRUE(std::is_sorted(majors.begin(), majors.end() - 1));
    EXPECT_EQ(t.app->newSubject().boxMajor.text(), "Major");
}

TEST_F(LoginTest, CancelReturnsToLoginWithTheNameSelectedAndNothingStored) {
    t.host.onModal("frmNewSubject", [this](ui::Form&) { t.app->newSubject().btnCancel.click(); });
    logIn("jo");
    EXPECT_TRUE(login().visible());
    EXPECT_TRUE(login().txtName.hasFocus());
    EXPECT_EQ(login().txtName.selStart(), 0);
    EXPECT_EQ(login().txtName.selLength(), 2);
    EXPECT_TRUE(subjects().empty());
    // The next try asks again, on a fresh screen.
    answerSubjectScreen();
    login().cmdOk.click();
    EXPECT_TRUE(login().isNewSubject);
    EXPECT_EQ(subjects().size(), 1u);
}

TEST_F(LoginTest, HistoryTypedPastItsLimitIsCutTo250Characters) {
    frmNewSubject& s = t.app->newSubject();
    s.show();
    for (int i = 0; i < 300; ++i) {
        // keyPress returns the code to insert, or 0 when the key is swallowed. The test appends
        // the character itself, so only letters let through count towards the 250.
        int code = s.txtHistory.keyPress('a' + i % 26);
        if (code) s.txtHistory.setText(s.txtHistory.text() + static_cast<char>(code));
    }
    EXPECT_EQ(s.txtHistory.text().size(), 250u);
    // Backspace must still pass in a full box, or nothing could be corrected.
    EXPECT_EQ(s.txtHistory.keyPress(ui::keyBackspace), ui::keyBackspace);
    s.txtHistory.setText(std::string(300, 'p'));  // pasted text is cut when stored
    s.txtAge.setText("40");
    s.boxMajor.setText("Law");
    s.btnBegin.click();
    auto rows = subjects();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["History"].text(), std::string(250, 'p'));
}

TEST_F(LoginTest, EnterInTheNameBoxLogsIn) {
    answerSubjectScreen();
    login().txtName.setText("jo");
    // Enter is used up by the login, so no character is left for the box.
    EXPECT_EQ(login().txtName.keyPress(ui::keyEnter), 0);
    EXPECT_FALSE(login().visible());
    EXPECT_EQ(subjects().size(), 1u);
}

TEST_F(LoginTest, EnterInTheAgeBoxActsAsBegin) {
    frmNewSubject& s = t.app->newSubject();
    s.show();
    s.txtAge.setText("33");
    s.boxMajor.chooseItem(3);
    EXPECT_EQ(s.txtAge.keyPress(ui::keyEnter), 0);
    EXPECT_FALSE(s.visible());
    EXPECT_TRUE(s.subjectRecorded);
}

TEST_F(LoginTest, NamesWithQuotesAndWildcardsArePlainText) {
    answerSubjectScreen();
    logIn("O'Brien_%");
    // This answer waits through the next login, which finds the participant and opens no screen,
    // and serves the third one.
    answerSubjectScreen();
    logIn("o'brien_%");  // the same participant
    logIn("O'BrienX%");  // "_" matches only itself: a new participant
    auto rows = subjects();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["Subject"].text(), "O'Brien_%");
    EXPECT_EQ(rows[1]["Subject"].text(), "O'BrienX%");
}

TEST_F(LoginTest, QuitHidesTheScreenAndReportsIt) {
    login().cmdQuit.click();
    EXPECT_TRUE(login().quitRequested);
    EXPECT_FALSE(login().visible());
}

}  // namespace
}  // namespace orvex
