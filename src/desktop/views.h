// The Qt views of the screens. A view creates its widgets named after the form's controls, lays
// them out, and binds them all with bindForm; it holds no rule of the system.
#pragma once

#include <functional>
#include <optional>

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
// It can be dragged by any free part of it, whether or not the window manager gives it a frame
// (some frame no dialog of a main window).
class FormDialog : public QDialog {
public:
    explicit FormDialog(std::function<void()> onClose = {});

    // Where the dialog stands when it is first shown, from the screens as they are then; later
    // it stays where the participant moves it.
    void setPlacement(std::function<QPoint(const FormDialog&)> placement) {
        placement_ = std::move(placement);
    }

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClose_;
    std::function<QPoint(const FormDialog&)> placement_;
    bool placed_ = false;
    std::optional<QPoint> grab_;  // where the dialog is held, from its top-left corner
};

// The top-left corner of a window of `size` within `room` that leaves `keepClear` in sight:
// below it where the window fits there, else beside it on the right, else on the left; failing
// all, as near below as the room allows.
QPoint placeClearOf(QRect keepClear, QSize size, QRect room);

// The top-left corner for the diagnosis screen: clear of the main window's test rows, so that
// neither the results nor the test message behind it is hidden.
QPoint diagnosisPlacement(const QWidget& dialog);

// The main window: closing it ends the program at once.
QWidget* createMainView(frmOrvex& form);

}  // namespace orvex::desktop
