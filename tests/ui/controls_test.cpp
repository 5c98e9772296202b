#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/controls.h"
#include "ui/form.h"

namespace orvex::ui {
namespace {

struct Screen : Form {
    Screen() : Form("frmTest", "Test") {}
    CheckBox check{*this, "chkA", "A"};
    OptionButton first{*this, "optFirst", "g", "First"};
    OptionButton second{*this, "optSecond", "g", "Second"};
    OptionButton other{*this, "optOther", "h", "Other"};
    ScrollBar meter{*this, "hsbMeter", 1, 100, 50};
    ComboBox combo{*this, "cboA"};
    TextBox text{*this, "txtA"};
    std::array<Label, 3> row = controlArray<Label, 3>(*this, "lblRow", std::string("x"));
};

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

TEST(Controls, SelectionIsCountedInCharacters) {
    Screen s;
    s.text.setText("fi\xC3\xA8vre haute");  // "fièvre haute"
    s.text.setSelection(0, 6);
    EXPECT_EQ(s.text.selectedText(), "fi\xC3\xA8vre");
    s.text.selectAll();
    EXPECT_EQ(s.text.selLength(), 12);
}

TEST(Form, ListsControlArraysByIndexedNameAndTracksFocus) {
    Screen s;
    ASSERT_NE(s.find("lblRow(2)"), nullptr);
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
