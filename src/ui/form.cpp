/*
 * Keeps a form's caption, visibility, focus and list of control pointers it does not own, and
 * notifies the view of changes.
 */
#include "ui/form.h"

#include <algorithm>

namespace orvex::ui {

Form::Form(std::string name, std::string caption)
    : name_(std::move(name)), caption_(std::move(caption)) {}

Form::~Form() = default;

void Form::setCaption(std::string caption) {
    if (caption == caption_) return;
    caption_ = std::move(caption);
    changed();
}

void Form::show() {
    if (visible_) return;
    visible_ = true;
    changed();
}

void Form::hide() {
    if (!visible_) return;
    visible_ = false;
    changed();
}

Control* Form::find(const std::string& name) const {
    auto found = std::find_if(controls_.begin(), controls_.end(),
                              [&](Control* c) { return c->name() == name; });
    return found == controls_.end() ? nullptr : *found;
}

void Form::setFocus(Control* control) {
    focus_ = control;
    ++focusRequests_;
    changed();
}

void Form::registerControl(Control* control) {
    controls_.push_back(control);
    // The call comes from Control's constructor, so the derived part does not exist yet and the
    // observer may use only the Control base.
    if (controlAdded_) controlAdded_(*control);
}

void Form::unregisterControl(Control* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // Without this, focus() would go on returning a pointer to a destroyed control.
    if (focus_ == control) focus_ = nullptr;
}

}  // namespace orvex::ui
