// The Qt views of the screens. A view creates its widgets named after the form's controls, lays
// them out, and binds them all with bindForm; it holds no rule of the system.
#pragma once

#include <functional>

#include <QDialog>
#include <QWidget>

#include "ui/controls.h"
#include "ui/form.h"

namespace orvex {
class frmOrvex;
}

namespace orvex::desktop {

// The view of a screen, by its form: the screens of the system have their own layouts, any
// other form gets a plain list of its controls. The view is bound and still hidden.
QWidget* createView(ui::Form& form);

// A widget of the kind that shows the control, named after it; nullptr for timers and lines,
// which have no widget of their own.
QWidget* createWidget(ui::Control& control, QWidget* parent);

// A modal screen. Closing it through its window frame (or Escape) runs onClose; with none the
// dialog stays open, since the screen offers its own buttons as the ways out.
class FormDialog : public QDialog {
public:
    explicit FormDialog(std::function<void()> onClose = {});

protected:
    void reject() override;

private:
    std::function<void()> onClose_;
};

// The main window: closing it ends the program at once.
QWidget* createMainView(frmOrvex& form);

}  // namespace orvex::desktop
