/*
 * Checks the rules that controls keep on a form: which changes run a handler, how values are held
 * in range, and when a user's input is refused. Each test builds its own form with a fresh set of
 * controls, hangs counting or recording handlers on them, drives them and compares what ran. Two
 * kinds of call are kept apart: those that stand for a user's act, such as click or keyPress, and
 * those the program makes itself, such as setValue or setTab. Freezing goes through a scripted
 * host, so no display is needed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "ui/controls.h"
#include "ui/form.h"
#include "ui/scripted_host.h"

namespace orvex::ui {
namespace {

// The controls are members, so they are all built on the form before the constructor's body shows
// it. Without that show, the tests' clicks and keys would be refused, since input needs a visible
// form.
struct Screen : Form {
    Screen() : Form("frmTest", "Test") { show(); }
    CheckBox check{*this, "chkA", "A"};
    OptionButton first{*this, "optFirst", "g", "First"};
    OptionButton second{*this, "optSecond", "g", "Second"};
    OptionButton other{*this, "optOther", "h", "Other"};
    ScrollBar meter{*this, "hsbMeter", 1, 100, 50};
    ComboBox combo{*this, "cboA"};
    TextBox text{*this, "txtA"};
    // The three labels are found on the form as lblRow(0) to lblRow(2), and share the caption "x".
    std::array<Label, 3> row = controlArray<Label, 3>(*this, "lblRow", std::string("x"));
};

// The first setValue goes from 0 to 1 and counts, the repeat changes nothing, and the click turns
// the box back to 0 and counts: two in all.
TEST(Controls, CheckBoxSetFromCodeRunsItsClickRuleOnlyWhenItChanges) {
    Screen s;
    int clicks = 0;
    s.check.onClick = [&] { ++clicks; };
    s.check.setValue(1);
    s.check.setValue(1);
    s.check.click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(s.check.value(), 0);
}

TEST(Controls, OptionButtonsExcludeEachOtherWithinTheirGroupOnly) {
    Screen s;
    s.other.setValue(true);
    s.first.click();
    s.second.click();
    EXPECT_FALSE(s.first.value());
    EXPECT_TRUE(s.second.value());
    EXPECT_TRUE(s.other.value());
}

// From 50 in a range of 1 to 100: 500 stops at 100, the new maximum pulls it to 99, and 0 stops at
// 1. Each step moves the value once, hence three changes.
TEST(Controls, ScrollBarKeepsItsValueInRangeAndLoweringTheMaximumMovesIt) {
    Screen s;
    int changes = 0;
    s.meter.onChange = [&] { ++changes; };
    s.meter.setValue(500);
    EXPECT_EQ(s.meter.value(), 100);
    s.meter.setMax(99);
    EXPECT_EQ(s.meter.value(), 99);
    s.meter.setValue(0);
    EXPECT_EQ(s.meter.value(), 1);
    EXPECT_EQ(changes, 3);
}

// Setting text raises only the change event. Choosing an item raises only the click event, and by
// then the text is already the chosen item's.
TEST(Controls, ComboBoxEditingAndChoosingRaiseTheirOwnEvents) {
    Screen s;
    s.combo.addItem("Clinic");
    s.combo.addItem("Emergency");
    std::vector<std::string> events;
    s.combo.onChange = [&] { events.push_back("change " + s.combo.text()); };
    s.combo.onClick = [&] { events.push_back("click " + s.combo.text()); };
    s.combo.setText("Cli");
    s.combo.chooseItem(1);
    EXPECT_EQ(events, (std::vector<std::string>{"change Cli", "click Emergency"}));
    EXPECT_EQ(s.combo.listIndex(), 1);
}

TEST(Controls, KeyPressHandlerMayRefuseOrChangeAKey) {
    Screen s;
    Button button{s, "cmdA", "A"};
    struct Kind {
        const char* name;
        // A reference to the control's own handler, so assigning through it installs the handler
        // on that control, even from a const row.
        std::function<void(int&)>& handler;
        std::function<int(int)> press;
    };
    const Kind kinds[] = {
        {"text box", s.text.onKeyPress, [&](int code) { return s.text.keyPress(code); }},
        {"combo box", s.combo.onKeyPress, [&](int code) { return s.combo.keyPress(code); }},
        {"button", button.onKeyPress, [&](int code) { return button.keyPress(code); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(kind.press('x'), 'x');  // no handler: the key as typed
        std::vector<int> seen;
        // The key comes by reference: setting it to 0 swallows it, another code replaces it, and
        // an untouched one passes as typed.
        kind.handler = [&](int& code) {
            seen.push_back(code);
            if (code == 'x')
                code = 0;
            else if (code == 'a')
                code = 'A';
        };
        EXPECT_EQ(kind.press('x'), 0);
        EXPECT_EQ(kind.press('a'), 'A');
        EXPECT_EQ(kind.press('7'), '7');
        EXPECT_EQ(seen, (std::vector<int>{'x', 'a', '7'}));
    }
}

// A user's click or key acts only on a control the user can reach: visible and enabled on a
// visible form, while no wait freezes the run. Whatever has the focus, a hidden "Next Patient"
// starts no patient.
TEST(Controls, UserInputActsOnlyOnAVisibleEnabledControlOfAVisibleFormWhileNothingWaits) {
    Screen s;
    // Declared after the form so that it is destroyed first, because a control takes itself off
    // its form when it ends.
    Button button{s, "cmdA", "A"};
    ListBox list{s, "lstA"};
    TabControl tabs{s, "tabA", {"One", "Two", "Three"}};
    list.addItem("line");
    s.combo.addItem("item");
    int acted = 0;
    auto count = [&] { ++acted; };
    auto countKey = [&](int&) { ++acted; };
    button.onClick = count;
    button.onKeyPress = countKey;
    s.text.onKeyPress = countKey;
    s.combo.onKeyPress = countKey;
    s.combo.onClick = count;
    s.combo.onScroll = count;
    s.check.onClick = count;
    s.second.onDblClick = count;
    list.onClick = count;
    list.onDblClick = count;
    s.meter.onScroll = count;
    tabs.onChoose = [&](int) { ++acted; };
    tabs.onClick = count;
    // Each way in, with the key it returns (-1 for a click): a key that is not taken is refused.
    struct Entry {
        const char* name;
        Control& control;
        std::function<int()> use;
        int acts;  // handlers it runs when it takes input
    };
    // Gives an action without a key the same shape as a key press, returning -1. The action is
    // captured by copy, as the lambda passed in is a temporary.
    auto click = [](auto action) {
        return [action] {
            action();
            return -1;
        };
    };
    // The double click on the list runs its click and double-click handlers, and a tab pick runs
    // onChoose and onClick, hence 2. The tab pick always goes to a tab other than the current one,
    // so it is a real change.
    const Entry entries[] = {
        {"button click", button, click([&] { button.click(); }), 1},
        {"button key", button, [&] { return button.keyPress('o'); }, 1},
        {"text key", s.text, [&] { return s.text.keyPress('o'); }, 1},
        {"combo key", s.combo, [&] { return s.combo.keyPress('o'); }, 1},
        {"combo pick", s.combo, click([&] { s.combo.chooseItem(0); }), 1},
        {"combo scroll", s.combo, click([&] { s.combo.scroll(); }), 1},
        {"check click", s.check, click([&] { s.check.click(); }), 1},
        {"option double click", s.second, click([&] { s.second.dblClick(); }), 1},
        {"list click", list, click([&] { list.click(0); }), 1},
        {"list double click", list, click([&] { list.dblClick(0); }), 2},
        {"meter drag", s.meter, click([&] { s.meter.scrollTo(70); }), 1},
        {"tab pick", tabs, click([&] { tabs.choose(tabs.tab() == 1 ? 2 : 1); }), 2},
    };
    ScriptedHost host;
    enum class State { Reachable, Hidden, Disabled, FormHidden, Frozen };
    for (const Entry& entry : entries) {
        // Reachable comes last, which also shows that the refusals leave nothing stuck and hands
        // the control on visible and enabled.
        for (State state :
             {State::Hidden, State::Disabled, State::FormHidden, State::Frozen, State::Reachable}) {
            // The state is printed as its place in the enum: "combo key 3" is the hidden form.
            SCOPED_TRACE(std::string(entry.name) + " " + std::to_string(static_cast<int>(state)));
            entry.control.setVisible(state != State::Hidden);
            entry.control.setEnabled(state != State::Disabled);
            if (state == State::FormHidden)
                s.hide();
            else
                s.show();
            // Reset after the state is set up, so that only the entry's own action is counted.
            acted = 0;
            int key = -1;
            {
                // Engaged only for Frozen, and released at the end of this block, after the input
                // has been tried.
                std::optional<Host::Freeze> freeze;
                if (state == State::Frozen) freeze.emplace(host);
                EXPECT_EQ(entry.control.takesInput(), state == State::Reachable);
                key = entry.use();
            }
            const bool reachable = state == State::Reachable;
            EXPECT_EQ(acted, reachable ? entry.acts : 0);
            if (key != -1) {
                EXPECT_EQ(key, reachable ? 'o' : 0);
            }
        }
    }
    // The system's own changes are not a user's input: they act whatever the state.
    s.hide();
    acted = 0;
    // Takes the opposite value, since setting the same one would run nothing.
    s.check.setValue(s.check.value() ? 0 : 1);
    s.combo.selectItem(0);
    tabs.setTab(0);  // its click rule, but no user's choice
    // One each from the check box, the combo box and the tabs; onChoose would have made it four.
    EXPECT_EQ(acted, 3);
}

// A tick that comes due while a wait freezes the run is lost, not delayed.
TEST(Controls, TimerDoesNotFireWhileFrozen) {
    Screen s;
    Timer timer{s, "tmrA", 10};
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    timer.setEnabled(true);
    ScriptedHost host;
    {
        Host::Freeze outer(host);
        {
            Host::Freeze inner(host);
            timer.fire();
        }
        EXPECT_TRUE(eventsFrozen()) << "freezes nest";
        timer.fire();
    }
    EXPECT_EQ(ticks, 0);
    // Exactly one tick now: the two fired during the freeze were not kept for later.
    timer.fire();
    EXPECT_EQ(ticks, 1);
}

TEST(Controls, SelectionIsCountedInCharacters) {
    Screen s;
    // The accented letter takes two bytes, so the text is 13 bytes but 12 characters. Counted in
    // bytes, a selection of 6 would lose the last letter of the first word.
    s.text.setText("fi\xC3\xA8vre haute");  // "fièvre haute"
    s.text.setSelection(0, 6);
    EXPECT_EQ(s.text.selectedText(), "fi\xC3\xA8vre");
    s.text.selectAll();
    EXPECT_EQ(s.text.selLength(), 12);
}

TEST(Form, ListsControlArraysByIndexedNameAndTracksFocus) {
    Screen s;
    ASSERT_NE(s.find("lblRow(2)"), nullptr);
    // Comparing addresses shows that the form points at the array's own element, not at a copy.
    EXPECT_EQ(s.find("lblRow(2)"), &s.row[2]);
    EXPECT_EQ(s.row[1].caption(), "x");
    s.text.setFocus();
    EXPECT_TRUE(s.text.hasFocus());
    {
        Line added(s, "linExtra");
        EXPECT_EQ(s.find("linExtra"), &added);
    }
    EXPECT_EQ(s.find("linExtra"), nullptr);  // a control created at run time leaves with its end
}

}  // namespace
}  // namespace orvex::ui
