/*
 * Carries the state changes of the on-screen controls and raises their events. A setter stores the
 * new state first, then calls changed() so the view can mirror it, and raises the event handler
 * last, so a handler that reads the control back finds it up to date. The entry points for user
 * actions first ask takesInput() and, where they change a value, go through the same setter that
 * code uses. Many setters return early on an equal value, which also ends the recursion when a
 * handler sets the value it was called for. Handlers are optional and are tested before each call.
 */
#include "ui/controls.h"

#include <algorithm>
#include <stdexcept>

#include "core/convert.h"
#include "ui/form.h"
#include "ui/host.h"

namespace orvex::ui {

// The form must outlive the control: it is held by reference here and called again from the
// destructor.
Control::Control(Form& form, std::string name, Kind kind)
    : form_(form), name_(std::move(name)), kind_(kind) {
    form_.registerControl(this);
}

Control::~Control() { form_.unregisterControl(this); }

void Control::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    changed();
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    changed();
}

void Control::setGeometry(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left, top_ = top, width_ = width, height_ = height;
    changed();
}

void Control::setFocus() { form_.setFocus(this); }
bool Control::hasFocus() const { return form_.focus() == this; }

bool Control::takesInput() const {
    return visible_ && enabled_ && form_.visible() && !eventsFrozen();
}

void Label::setCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    changed();
}

void Label::setDisplay(int borderStyle, int backStyle) {
    borderStyle_ = borderStyle;
    backStyle_ = backStyle;
    changed();
}

void TextBox::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    // The selection counts characters, not bytes, and is pulled back inside the new text before
    // anyone is told. With characters 4 and 5 of "abcdef" selected (start 4, length 2), setting
    // "abcde" leaves start 4, length 1.
    int size = static_cast<int>(utf8Length(text_));
    selStart_ = std::min(selStart_, size);
    selLength_ = std::min(selLength_, size - selStart_);
    changed();
    if (onChange) onChange();
}

void TextBox::setSelection(int start, int length) {
    int size = static_cast<int>(utf8Length(text_));
    selStart_ = std::clamp(start, 0, size);
    // Clamped after the start, so the upper bound cannot be negative; this is also what cuts
    // selectAll's huge length down to the text.
    selLength_ = std::clamp(length, 0, size - selStart_);
    changed();
}

std::string TextBox::selectedText() const {
    // The prefix's size in bytes turns the character position into a byte offset: for "né5" and
    // start 2 the prefix "né" takes 3 bytes, so the selection begins at byte 3.
    std::string from = utf8Prefix(text_, selStart_);
    return utf8Prefix(std::string_view(text_).substr(from.size()), selLength_);
}

int TextBox::keyPress(int code) {
    if (!takesInput()) return 0;
    // The handler receives this local code by reference, so what it writes there is what the
    // caller gets back. The text itself is not touched here.
    if (onKeyPress) onKeyPress(code);
    return code;
}

void CheckBox::setValue(int value) {
    value = value ? 1 : 0;
    if (value == value_) return;
    value_ = value;
    changed();
    if (onClick) onClick();
}

void CheckBox::click() {
    if (takesInput()) setValue(value_ == 1 ? 0 : 1);
}

void OptionButton::setCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    changed();
}

void OptionButton::setValue(bool value) {
    // The others are cleared directly rather than through setValue, so only their views hear of it
    // and no onClick runs for them. This happens before this button is set, so no two of the group
    // are ever on together. Observers run inside the loop over the form's own list and must not
    // create or destroy its controls.
    if (value) {
        for (Control* control : form().controls()) {
            auto* other = dynamic_cast<OptionButton*>(control);
            if (other && other != this && other->group_ == group_ && other->value_) {
                other->value_ = false;
                other->changed();
            }
        }
    }
    if (value == value_) return;
    value_ = value;
    changed();
    if (value_ && onClick) onClick();
}

void OptionButton::click() {
    if (takesInput()) setValue(true);
}

void OptionButton::dblClick() {
    if (!takesInput()) return;
    setValue(true);
    if (onDblClick) onDblClick();
}

void ComboBox::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed();
    if (onChange) onChange();
}

void ComboBox::addItem(std::string item) {
    items_.push_back(std::move(item));
    changed();
}

void ComboBox::removeItem(int index) {
    items_.erase(items_.begin() + index);
    changed();
}

void ComboBox::clear() {
    items_.clear();
    changed();
}

// Derived from the text on each call: with duplicates the first match counts, and removing the
// matching entry leaves the text in place but gives -1.
int ComboBox::listIndex() const {
    auto found = std::find(items_.begin(), items_.end(), text_);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void ComboBox::chooseItem(int index) {
    if (takesInput()) selectItem(index);
}

void ComboBox::selectItem(int index) {
    // at() throws on an index outside the list, before anything changes. Picking the entry already
    // shown still raises onClick, and onChange is not raised for a pick.
    std::string item = items_.at(index);
    if (item != text_) {
        text_ = std::move(item);
        changed();
    }
    if (onClick) onClick();
}

int ComboBox::keyPress(int code) {
    if (!takesInput()) return 0;
    if (onKeyPress) onKeyPress(code);
    return code;
}

void ComboBox::scroll() {
    if (takesInput() && onScroll) onScroll();
}

void ListBox::addItem(std::string item) {
    items_.push_back(std::move(item));
    // selected_ runs parallel to items_; every addition or removal must touch both.
    selected_.push_back(false);
    changed();
}

void ListBox::removeItem(int index) {
    items_.erase(items_.begin() + index);
    selected_.erase(selected_.begin() + index);
    // Removing the last line while it is current moves the current line up by one; an emptied list
    // ends at -1.
    if (listIndex_ >= count()) listIndex_ = count() - 1;
    changed();
}

void ListBox::setItem(int index, std::string item) {
    items_.at(index) = std::move(item);
    changed();
}

void ListBox::clear() {
    items_.clear();
    selected_.clear();
    listIndex_ = -1;
    changed();
}

void ListBox::setSelected(int index, bool selected) {
    selected_.at(index) = selected;
    changed();
}

void ListBox::click(int index) {
    // Checked before takesInput, so a bad index throws even on a disabled list.
    if (index < 0 || index >= count()) throw std::out_of_range("ListBox::click");
    if (!takesInput()) return;
    listIndex_ = index;
    changed();
    if (onClick) onClick();
}

void ListBox::dblClick(int index) {
    if (!takesInput()) return;
    click(index);
    if (onDblClick) onDblClick();
}

void ScrollBar::setRange(int min, int max) {
    min_ = min;
    max_ = max;
    changed();
    setValue(value_);  // lowering the maximum below the value lowers the value
}

void ScrollBar::setSteps(int smallChange, int largeChange) {
    smallChange_ = smallChange;
    largeChange_ = largeChange;
    changed();
}

void ScrollBar::setValue(int value) {
    // The inner max keeps the bounds in order for clamp: with minimum 10 and maximum 5 the value
    // becomes 10.
    value = std::clamp(value, min_, std::max(min_, max_));
    if (value == value_) return;
    value_ = value;
    changed();
    if (onChange) onChange();
}

void ScrollBar::scrollTo(int value) {
    if (!takesInput()) return;
    // Runs before the value moves, so the handler still reads the old one, and it runs even when
    // the value ends up unchanged.
    if (onScroll) onScroll();
    setValue(value);
}

void Frame::setCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    changed();
}

void Button::setCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    changed();
}

void Button::click() {
    if (takesInput() && onClick) onClick();
}

int Button::keyPress(int code) {
    if (!takesInput()) return 0;
    if (onKeyPress) onKeyPress(code);
    return code;
}

void Timer::setInterval(int milliseconds) {
    interval_ = milliseconds;
    changed();
}

void Timer::fire() {
    // Tests enabled() instead of takesInput(), so a timer goes on ticking while its form is
    // hidden.
    if (enabled() && !eventsFrozen() && onTimer) onTimer();
}

void Image::setPicture(std::string path) {
    picture_ = std::move(path);
    changed();
}

void Line::setPoints(int x1, int y1, int x2, int y2) {
    if (x1 == x1_ && y1 == y1_ && x2 == x2_ && y2 == y2_) return;
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
    changed();
}

void Line::bringToFront() {
    // One counter for the lines of all forms. It hands out 1 upwards, so a raised line stands
    // above every line never raised, which keeps 0.
    static int topmost = 0;
    zOrder_ = ++topmost;
    changed();
}

void Chart::setValues(double passed, double left) {
    passed_ = passed;
    left_ = left;
    changed();
}

void TabControl::setTab(int tab) {
    if (tab != tab_) {
        tab_ = tab;
        changed();
    }
    // Raised even when the tab was already shown, unlike the change notice above.
    if (onClick) onClick();
}

void TabControl::choose(int tab) {
    if (tab == tab_ || tab < 0 || tab >= static_cast<int>(captions_.size()) || !takesInput())
        return;
    // tab() still gives the tab being left while this handler runs.
    if (onChoose) onChoose(tab);
    setTab(tab);
}

std::string arrayName(const std::string& base, std::size_t index) {
    return base + "(" + std::to_string(index) + ")";
}

}  // namespace orvex::ui
