// Headless controls: the properties the system reads and writes and the events it raises. A view
// (the desktop front end) observes a control and mirrors it in a widget; tests drive the controls
// directly. Setting a value from code raises the same event as a user's change, as classic desktop
// toolkits do: a check box set to 1 runs its click rule.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvex::ui {

class Form;

enum class Kind {
    Label,
    TextBox,
    CheckBox,
    OptionButton,
    ComboBox,
    ListBox,
    ScrollBar,
    Frame,
    Button,
    Timer,
    Image,
    Line,
    Chart,
    TabControl
};

// Character codes a key-press handler sees; setting the code to 0 refuses the key.
constexpr int keyBackspace = 8;
constexpr int keyEnter = 13;

class Control {
public:
    Control(Form& form, std::string name, Kind kind);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    const std::string& name() const { return name_; }
    Kind kind() const { return kind_; }
    Form& form() const { return form_; }

    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // Position and size in twips, for the elements whose geometry the system itself sets.
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void setGeometry(int left, int top, int width, int height);
    void setHeight(int height) { setGeometry(left_, top_, width_, height); }

    void setFocus();
    bool hasFocus() const;

    // A user's click or key reaches a control only while it can act on it: the control and its
    // form are visible and enabled, and no wait of the run has frozen its events. A click or key
    // that arrives otherwise does nothing, whatever has the focus.
    bool takesInput() const;

    // The view's hook: called after every change made to the control.
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }

protected:
    void changed() const {
        if (observer_) observer_();
    }

private:
    Form& form_;
    std::string name_;
    Kind kind_;
    bool visible_ = true;
    bool enabled_ = true;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::function<void()> observer_;
};

class Label : public Control {
public:
    Label(Form& form, std::string name, std::string caption = {})
        : Control(form, std::move(name), Kind::Label), caption_(std::move(caption)) {}
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);
    // Display settings that start-up switches while the health monitor is covered.
    int borderStyle() const { return borderStyle_; }
    int backStyle() const { return backStyle_; }
    void setDisplay(int borderStyle, int backStyle);

private:
    std::string caption_;
    int borderStyle_ = 0;
    int backStyle_ = 0;
};

class TextBox : public Control {
public:
    TextBox(Form& form, std::string name, std::string text = {})
        : Control(form, std::move(name), Kind::TextBox), text_(std::move(text)) {}
    const std::string& text() const { return text_; }
    void setText(std::string text);  // raises onChange when the text differs
    // The selection, in characters.
    int selStart() const { return selStart_; }
    int selLength() const { return selLength_; }
    void setSelection(int start, int length);
    void selectAll() { setSelection(0, 1 << 30); }
    std::string selectedText() const;
    // A key typed by the user: the handler may refuse it; returns the code as it stands after
    // (0 when the box takes no input).
    int keyPress(int code);

    std::function<void()> onChange;
    std::function<void(int& code)> onKeyPress;

private:
    std::string text_;
    int selStart_ = 0, selLength_ = 0;
};

class CheckBox : public Control {
public:
    CheckBox(Form& form, std::string name, std::string caption = {})
        : Control(form, std::move(name), Kind::CheckBox), caption_(std::move(caption)) {}
    const std::string& caption() const { return caption_; }
    int value() const { return value_; }
    bool checked() const { return value_ == 1; }
    void setValue(int value);  // 0 or 1; a change runs the click rule
    void click();              // the user's click: toggles the box when it takes input

    std::function<void()> onClick;

private:
    std::string caption_;
    int value_ = 0;
};

class OptionButton : public Control {
public:
    // Option buttons of the same group on one form exclude one another.
    OptionButton(Form& form, std::string name, std::string group, std::string caption = {})
        : Control(form, std::move(name), Kind::OptionButton), group_(std::move(group)),
          caption_(std::move(caption)) {}
    const std::string& group() const { return group_; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);
    bool value() const { return value_; }
    void setValue(bool value);  // selecting one deselects the others of its group; raises onClick
    // The user's click and double click, when the button takes input.
    void click();
    void dblClick();

    std::function<void()> onClick;
    std::function<void()> onDblClick;

private:
    std::string group_;
    std::string caption_;
    bool value_ = false;
};

class ComboBox : public Control {
public:
    ComboBox(Form& form, std::string name, std::string text = {})
        : Control(form, std::move(name), Kind::ComboBox), text_(std::move(text)) {}
    const std::string& text() const { return text_; }
    void setText(std::string text);  // editing the text raises onChange
    const std::vector<std::string>& items() const { return items_; }
    void addItem(std::string item);
    void removeItem(int index);
    void clear();
    int listIndex() const;  // the entry equal to the text, or -1
    // The entry becomes the text and onClick is raised: chooseItem is the user's pick, which
    // does nothing when the box takes no input; selectItem is the system's own.
    void chooseItem(int index);
    void selectItem(int index);
    int keyPress(int code);  // refused (0) when the box takes no input
    void scroll();           // the user scrolls the list

    std::function<void()> onChange;
    std::function<void()> onClick;
    std::function<void()> onScroll;
    std::function<void(int& code)> onKeyPress;

private:
    std::string text_;
    std::vector<std::string> items_;
};

class ListBox : public Control {
public:
    ListBox(Form& form, std::string name) : Control(form, std::move(name), Kind::ListBox) {}
    const std::vector<std::string>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    void addItem(std::string item);
    void removeItem(int index);
    void setItem(int index, std::string item);
    void clear();
    bool selected(int index) const { return selected_.at(index); }
    void setSelected(int index, bool selected);
    int listIndex() const { return listIndex_; }
    // The user clicks a line (or moves to it with the keys): it becomes the current line and
    // onClick is raised. Nothing happens when the list takes no input.
    void click(int index);
    void dblClick(int index);  // as click, then onDblClick

    std::function<void()> onClick;
    std::function<void()> onDblClick;

private:
    std::vector<std::string> items_;
    std::vector<bool> selected_;
    int listIndex_ = -1;
};

class ScrollBar : public Control {
public:
    ScrollBar(Form& form, std::string name, int min = 0, int max = 100, int value = 0)
        : Control(form, std::move(name), Kind::ScrollBar), min_(min), max_(max), value_(value) {}
    int min() const { return min_; }
    int max() const { return max_; }
    int value() const { return value_; }
    int smallChange() const { return smallChange_; }
    int largeChange() const { return largeChange_; }
    void setRange(int min, int max);  // a value outside the new range moves to its nearest end
    void setMin(int min) { setRange(min, max_); }
    void setMax(int max) { setRange(min_, max); }
    void setSteps(int smallChange, int largeChange);
    void setValue(int value);  // kept within the range; a change raises onChange
    // The user drags the thumb: onScroll, then the change; nothing when it takes no input.
    void scrollTo(int value);

    std::function<void()> onChange;
    std::function<void()> onScroll;

private:
    int min_, max_, value_;
    int smallChange_ = 1, largeChange_ = 1;
};

class Frame : public Control {
public:
    Frame(Form& form, std::string name, std::string caption = {})
        : Control(form, std::move(name), Kind::Frame), caption_(std::move(caption)) {}
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);

private:
    std::string caption_;
};

class Button : public Control {
public:
    Button(Form& form, std::string name, std::string caption = {})
        : Control(form, std::move(name), Kind::Button), caption_(std::move(caption)) {}
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);
    // The user's click or key: onClick / onKeyPress run only when the button takes input; a key
    // it does not take is refused (0).
    void click();
    int keyPress(int code);

    std::function<void()> onClick;
    std::function<void(int& code)> onKeyPress;

private:
    std::string caption_;
};

class Timer : public Control {
public:
    Timer(Form& form, std::string name, int interval = 0)
        : Control(form, std::move(name), Kind::Timer), interval_(interval) {
        setEnabled(false);
    }
    int interval() const { return interval_; }
    void setInterval(int milliseconds);
    // One tick: raises onTimer when the timer is enabled and the run's events are not frozen. A
    // tick that comes due during a freeze is lost, so a wait is never simulated time.
    void fire();

    std::function<void()> onTimer;

private:
    int interval_;
};

class Image : public Control {
public:
    Image(Form& form, std::string name) : Control(form, std::move(name), Kind::Image) {}
    // Full path of the picture file; empty for none. The view loads it; a file it cannot read
    // leaves the element empty.
    const std::string& picture() const { return picture_; }
    void setPicture(std::string path);

private:
    std::string picture_;
};

class Line : public Control {
public:
    Line(Form& form, std::string name, int color = 0x808080)
        : Control(form, std::move(name), Kind::Line), color_(color) {}
    int x1() const { return x1_; }
    int y1() const { return y1_; }
    int x2() const { return x2_; }
    int y2() const { return y2_; }
    void setPoints(int x1, int y1, int x2, int y2);
    void setStart(int x, int y) { setPoints(x, y, x2_, y2_); }
    void setEnd(int x, int y) { setPoints(x1_, y1_, x, y); }
    int color() const { return color_; }  // 0xRRGGBB
    int zOrder() const { return zOrder_; }
    void bringToFront();

private:
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    int color_;
    int zOrder_ = 0;
};

// A two-value chart: time passed and time left of a running test.
class Chart : public Control {
public:
    Chart(Form& form, std::string name) : Control(form, std::move(name), Kind::Chart) {}
    double passed() const { return passed_; }
    double left() const { return left_; }
    void setValues(double passed, double left);

private:
    double passed_ = 0, left_ = 0;
};

class TabControl : public Control {
public:
    TabControl(Form& form, std::string name, std::vector<std::string> captions)
        : Control(form, std::move(name), Kind::TabControl), captions_(std::move(captions)) {}
    const std::vector<std::string>& captions() const { return captions_; }
    int tab() const { return tab_; }
    // The system's own switch: shows the tab and raises onClick.
    void setTab(int tab);
    // The user's pick of a tab: onChoose, then the switch setTab makes. A pick of the tab shown
    // already, of no tab, or while the control takes no input changes nothing and raises nothing,
    // so onChoose hears every tab the user moved to and nothing the system did.
    void choose(int tab);

    std::function<void()> onClick;
    std::function<void(int tab)> onChoose;

private:
    std::vector<std::string> captions_;
    int tab_ = 0;
};

// Name of element i of a control array: "optTest(3)".
std::string arrayName(const std::string& base, std::size_t index);

// A control array: N controls named base(0) .. base(N - 1), built with the same extra arguments.
template <class C, std::size_t N, class... Args>
std::array<C, N> controlArray(Form& form, const std::string& base, const Args&... args) {
    auto build = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<C, N>{C(form, arrayName(base, I), args...)...};
    };
    return build(std::make_index_sequence<N>{});
}

}  // namespace orvex::ui
