// A screen: a named set of controls with a caption, a visible state and the focus. Screens of the
// system derive from Form, own their controls as members named as the system names them, and
// implement their event handlers as methods.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/controls.h"

namespace orvex::ui {

class Form {
public:
    Form(std::string name, std::string caption);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string caption);

    bool visible() const { return visible_; }
    void show();  // visible; the host decides whether modal or modeless
    void hide();  // ends a modal showing

    // Controls in the order they were declared, including those created at run time.
    const std::vector<Control*>& controls() const { return controls_; }
    Control* find(const std::string& name) const;

    Control* focus() const { return focus_; }
    void setFocus(Control* control);
    // Grows with every setFocus, so a view carries out a request for the control that the form
    // already names even when the user has moved the focus to a widget the form does not know.
    unsigned focusRequests() const { return focusRequests_; }

    // The view's hooks: form properties changed; a control was added at run time.
    void setObserver(std::function<void()> observer) { observer_ = std::move(observer); }
    void setControlAddedObserver(std::function<void(Control&)> observer) {
        controlAdded_ = std::move(observer);
    }

    // Called by Control's constructor and destructor.
    void registerControl(Control* control);
    void unregisterControl(Control* control);

protected:
    void changed() const {
        if (observer_) observer_();
    }

private:
    std::string name_;
    std::string caption_;
    bool visible_ = false;
    std::vector<Control*> controls_;
    Control* focus_ = nullptr;
    unsigned focusRequests_ = 0;
    std::function<void()> observer_;
    std::function<void(Control&)> controlAdded_;
};

}  // namespace orvex::ui
