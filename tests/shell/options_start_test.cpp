// The options screen's Start: start-time validation, the clock's length limit, the score and
// the timer intervals, shown or applied without showing the screen.
#include <gtest/gtest.h>

#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "support/test_app.h"

namespace orvex {
namespace {

using testing::TestApp;

// Sets the controls of the options screen, presses Start and reads what reached the main screen's
// timers and labels, the clock model and the running score. Start is reached in two ways: by a
// click on the visible screen, or by applyOptions, which calls the handler with the screen hidden.
// Tables of cases that include refusals build a new TestApp for each case, so that a message, a
// focus or a score from one case can't pass for the result of the next.
struct OptionsStart : ::testing::Test {
    TestApp t;
    frmOptions& options() { return t.app->options(); }
    frmOrvex& main() { return t.app->main(); }
    // The patient cycle's Start, with the screen hidden.
    void applyOptions() { t.app->optionsStart.cmdStart_Click(); }
    void SetUp() override {
        // Rate times length gives the simulated hours: 4 x 5 = 20, which the tests that leave the
        // sliders alone count on.
        options().hsbRate.setValue(4);
        options().hsbLength.setValue(5);
    }
};

TEST_F(OptionsStart, TimerIntervalsAreWholeMillisecondsWithHalvesToEven) {
    // The clock interval is 1000 / rate and the health interval 250 / rate. Rate 4 gives 250 / 4 =
    // 62.5, rounded to the even 62; rate 16 gives 62.5, again 62, and 15.625, which becomes 16.
    // Cutting off the fraction would fail at rate 7, where 142.86 must become 143.
    struct {
        int rate, clock, health;
    } cases[] = {{3, 333, 83}, {4, 250, 62}, {7, 143, 36},
                 {16, 62, 16}, {20, 50, 12}, {1, 1000, 250}};
    for (const auto& c : cases) {
        options().hsbRate.setValue(c.rate);
        // With length 1 the simulated hours equal the rate, as checked below.
        options().hsbLength.setValue(1);
        applyOptions();
        EXPECT_EQ(main().tmrClock.interval(), c.clock) << c.rate;
        EXPECT_EQ(main().tmrHealth.interval(), c.health) << c.rate;
        EXPECT_TRUE(main().tmrClock.enabled()) << c.rate;
        EXPECT_EQ(t.app->model.clock.totalHours, c.rate) << c.rate;
    }
}

TEST_F(OptionsStart, StartTimeIsValidatedHourFirst) {
    // faulty is the index in txtTime of the box to be blamed, 0 for the hour and 1 for the minute,
    // or -1 when the time is valid. In 13:60 both are wrong and the hour is the one reported.
    struct {
        const char* hour;
        const char* minute;
        int faulty;
        const char* shown;
    } cases[] = {
        {"12", "59", -1, "12:59"},
        // An empty hour counts as 0, which the dial shows as 12.
        {"", "30", -1, "12:30"},
        {"13", "00", 0, nullptr},
        {"12", "60", 1, nullptr},
        {"13", "60", 0, nullptr},
    };
    for (const auto& c : cases) {
        TestApp fresh;
        frmOptions& o = fresh.app->options();
        o.show();
        o.txtTime[0].setText(c.hour);
        o.txtTime[1].setText(c.minute);
        // A marker: if it is still -1 after a refused Start, the score was not touched.
        fresh.app->run.currentScore = -1;
        o.cmdStart.click();
        std::string label = std::string(c.hour) + ":" + c.minute;
        frmOrvex& m = fresh.app->main();
        if (c.faulty < 0) {
            EXPECT_TRUE(fresh.host.shown.empty()) << label;
            EXPECT_FALSE(o.visible()) << label;
            EXPECT_EQ(m.lblClock.caption(), c.shown) << label;
            EXPECT_TRUE(m.tmrClock.enabled()) << label;
            continue;
        }
        ASSERT_EQ(fresh.host.shown.size(), 1u) << label;
        EXPECT_EQ(fresh.host.shown[0].prompt, "Invalid Start Time") << label;
        EXPECT_EQ(fresh.host.shown[0].title, "Orvex") << label;
        EXPECT_EQ(fresh.host.shown[0].buttons, ui::Buttons::Ok) << label;
        ui::TextBox& box = o.txtTime[c.faulty];
        EXPECT_TRUE(box.hasFocus()) << label;
        EXPECT_EQ(box.selectedText(), box.text()) << label;
        EXPECT_TRUE(o.visible()) << label;
        EXPECT_FALSE(m.tmrClock.enabled()) << label;
        EXPECT_EQ(fresh.app->run.currentScore, -1) << label;
        // The screen was already visible, so the refusal does not open it again as a modal form.
        EXPECT_TRUE(fresh.host.modalShown.empty()) << label;
    }
}

TEST_F(OptionsStart, ScoreIsTheLargestWholeNumberNotAboveTheInitialScore) {
    // Rounds down, not towards zero: -3.5 becomes -4. A number at the start of the text is enough,
    // as in 850 points; text without one counts as 0.
    struct {
        const char* text;
        int score;
    } cases[] = {{"12.7", 12},        {"-3.5", -4}, {"2000", 2000},
                 {"850 points", 850}, {"", 0},      {"abc", 0}};
    for (const auto& c : cases) {
        options().txtInitScore.setText(c.text);
        applyOptions();
        EXPECT_EQ(t.app->run.currentScore, c.score) << c.text;
        EXPECT_EQ(main().lblScore.caption(), std::to_string(c.score)) << c.text;
    }
}

TEST_F(OptionsStart, StartSetsTheClockAndHidesTheScreen) {
    options().show();
    options().txtTime[0].setText("09");
    options().txtTime[1].setText("05");
    options().cmdStart.click();
    EXPECT_FALSE(options().visible());
    EXPECT_EQ(main().lblClock.caption(), "09:05");
    // 20 hours from the sliders set in SetUp, in minutes: 1200.
    EXPECT_EQ(t.app->model.clock.totalMinutes, 20 * 60);
    EXPECT_EQ(main().lblX[0].caption(), "11:35");  // a mark every 150 minutes
}

TEST_F(OptionsStart, EnterInATimeBoxStarts) {
    options().show();
    EXPECT_EQ(options().txtTime[1].keyPress(ui::keyEnter), 0);
    EXPECT_FALSE(options().visible());
    EXPECT_TRUE(main().tmrClock.enabled());
}

TEST_F(OptionsStart, EpisodesLongerThanTheClockCanCountAreRefused) {
    // The limit is on the product, not on either slider: 20 x 27 and 18 x 30 both give 540 and
    // pass, while 19 x 29 gives 551 and fails although its length is below the accepted 30.
    struct {
        int rate, length;
        bool accepted;
    } cases[] = {{20, 27, true}, {18, 30, true}, {19, 29, false}, {20, 28, false}, {20, 30, false}};
    for (const auto& c : cases) {
        TestApp fresh;
        frmOptions& o = fresh.app->options();
        o.show();
        o.hsbRate.setValue(c.rate);
        o.hsbLength.setValue(c.length);
        o.cmdStart.click();
        std::string label = std::to_string(c.rate) + "x" + std::to_string(c.length);
        EXPECT_EQ(!o.visible(), c.accepted) << label;
        EXPECT_EQ(fresh.app->main().tmrClock.enabled(), c.accepted) << label;
        if (c.accepted) {
            EXPECT_TRUE(fresh.host.shown.empty()) << label;
            continue;
        }
        ASSERT_EQ(fresh.host.shown.size(), 1u) << label;
        const std::string& prompt = fresh.host.shown[0].prompt;
        EXPECT_NE(prompt.find(std::to_string(c.rate * c.length) + " simulated hours"),
                  std::string::npos)
            << prompt;
        EXPECT_NE(prompt.find("at most 546"), std::string::npos) << prompt;
        EXPECT_TRUE(o.hsbLength.hasFocus()) << label;
    }
}

// The numbers the score's arithmetic holds only within their ranges are refused at Start with
// the field and its range named, and nothing of the options applies.
TEST_F(OptionsStart, NumbersOutsideTheirRangesAreRefusedNamingTheFieldAndTheRange) {
    struct {
        // A pointer to member names the box without an object, so that each case can apply it to
        // the screen of its own TestApp.
        ui::TextBox frmOptions::*box;
        const char* text;
        const char* prompt;  // empty: accepted
    } cases[] = {
        {&frmOptions::txtHealAward, "400",
         "Options screen, Heal Award (HealAward): 400 is outside 0 to 327."},
        {&frmOptions::txtHealAward, "-1",
         "Options screen, Heal Award (HealAward): -1 is outside 0 to 327."},
        {&frmOptions::txtHealAward, "327", ""},
        {&frmOptions::txtBeliefCost, "100000",
         "Options screen, Maximum Belief Cost (MaxBeliefCost): 100000 is outside 0 to 32767."},
        {&frmOptions::txtTestCost, "32768",
         "Options screen, Test Cost (TestCost): 32768 is outside 0 to 32767."},
        {&frmOptions::txtTestCost, "32767", ""},
        {&frmOptions::txtInitScore, "2147480000",
         "Options screen, Initial Score (InitScore): 2147480000 is outside -1000000000 to "
         "1000000000."},
        {&frmOptions::txtInitScore, "999999000", ""},
        {&frmOptions::txtInitScore, "-1000000000", ""},
    };
    for (const auto& c : cases) {
        TestApp fresh;
        frmOptions& o = fresh.app->options();
        o.show();
        ui::TextBox& box = o.*c.box;
        box.setText(c.text);
        fresh.app->run.currentScore = -1;
        o.cmdStart.click();
        const std::string label = box.name() + " " + c.text;
        if (*c.prompt == '\0') {
            EXPECT_TRUE(fresh.host.shown.empty()) << label;
            EXPECT_FALSE(o.visible()) << label;
            continue;
        }
        ASSERT_EQ(fresh.host.prompts(), std::vector<std::string>{c.prompt}) << label;
        EXPECT_TRUE(box.hasFocus()) << label;
        EXPECT_EQ(box.selectedText(), box.text()) << label;
        EXPECT_TRUE(o.visible()) << label;
        EXPECT_FALSE(fresh.app->main().tmrClock.enabled()) << label;
        EXPECT_EQ(fresh.app->run.currentScore, -1) << label;
    }
}

// The running score carried into the box is the score itself: taken past the range the
// moderator may type, and kept in 32 bits.
TEST_F(OptionsStart, TheCarriedRunningScoreIsTakenWhateverItsSize) {
    t.app->run.currentScore = 1'000'031'700;
    // The value lies above the 1000000000 allowed for typed input, so it passes only because
    // carryScore put it there.
    options().carryScore("1000031700");
    applyOptions();
    EXPECT_TRUE(t.host.shown.empty());
    EXPECT_EQ(t.app->run.currentScore, 1'000'031'700);
    // The added space makes the text differ from the carried one, so the range check applies
    // again.
    options().txtInitScore.setText("1000031700 ");  // typed, not carried
    options().show();
    options().cmdStart.click();
    EXPECT_EQ(t.host.shown.size(), 1u);
}

// Applied while the screen is hidden (the patient cycle's silent Start), a refusal brings the
// screen up so that the moderator can correct it; the options then take effect.
TEST_F(OptionsStart, RefusedWhileHiddenShowsTheScreenUntilTheOptionsApply) {
    // ByStart corrects and presses Start, ByFrame corrects and just closes the screen, and
    // ByFrameUnchanged closes it once without a correction before doing the same.
    enum class Close { ByStart, ByFrame, ByFrameUnchanged };
    struct {
        const char* hour;
        int rate, length;
        Close close;
        // How many messages and how many modal showings are expected: one of each per refusal.
        std::size_t boxes;
    } cases[] = {
        {"13", 4, 5, Close::ByStart, 1},
        {"01", 20, 30, Close::ByStart, 1},
        {"13", 4, 5, Close::ByFrame, 1},           // closed without Start: what it holds applies
        {"13", 4, 5, Close::ByFrameUnchanged, 2},  // still invalid: asked again
    };
    for (const auto& c : cases) {
        TestApp fresh;
        frmOptions& o = fresh.app->options();
        o.hsbRate.setValue(c.rate);
        o.hsbLength.setValue(c.length);
        o.txtTime[0].setText(c.hour);
        // Noted inside the handler, because the focus matters at the moment the screen comes up,
        // before the handler changes anything.
        bool focusedWhenShown = false;
        // Captured by reference: the handler runs within the cmdStart_Click call below, while
        // these locals still exist.
        auto correct = [&](ui::Form&) {
            focusedWhenShown = o.focus() == &o.txtTime[0] || o.focus() == &o.hsbLength;
            o.txtTime[0].setText("07");
            o.hsbRate.setValue(4);
            o.hsbLength.setValue(5);
            if (c.close == Close::ByStart)
                o.cmdStart.click();
            else
                o.hide();
        };
        // Registered before correct, as handlers are used in order, one per showing: the first
        // closes the screen with 13 still in the hour box, the second answers the renewed showing.
        if (c.close == Close::ByFrameUnchanged)
            fresh.host.onModal("frmOptions", [&](ui::Form&) { o.hide(); });
        fresh.host.onModal("frmOptions", correct);
        fresh.app->optionsStart.cmdStart_Click();
        std::string label = std::string(c.hour) + "/" + std::to_string(c.rate * c.length) + "/" +
                            std::to_string(static_cast<int>(c.close));
        EXPECT_TRUE(focusedWhenShown) << label;
        EXPECT_EQ(fresh.host.shown.size(), c.boxes) << label;
        EXPECT_EQ(fresh.host.modalShown.size(), c.boxes) << label;
        EXPECT_FALSE(o.visible()) << label;
        EXPECT_TRUE(fresh.app->main().tmrClock.enabled()) << label;
        EXPECT_EQ(fresh.app->main().lblClock.caption(), "07:00") << label;
        // 4 x 5 = 20 from the corrected sliders; the second case began with 20 x 30 = 600.
        EXPECT_EQ(fresh.app->model.clock.totalHours, 20) << label;
    }
}

}  // namespace
}  // namespace orvex
