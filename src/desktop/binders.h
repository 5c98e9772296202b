// Binders: each mirrors one headless control in a Qt widget, both ways. A change of the control
// refreshes the widget; a user's change in the widget goes through the control's own methods,
// so the core sees exactly the events it would see from a script. One generic pass, bindForm,
// binds a whole view by object names: the widget of control "optTest(3)" is named "optTest(3)".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/controls.h"
#include "ui/form.h"
#include "ui/host.h"

class QDialog;

namespace orvex::desktop {

// Geometry the system gives in twips is drawn at this many twips per logical pixel.
constexpr int twipsPerPixel = 15;
int twipsToPixels(double twips);

QString toQString(const std::string& utf8);
std::string fromQString(const QString& text);

// Runs a core event handler. An exception escaping it is shown in a box titled "Orvex" and ends
// the program: the run could not go on in a defined state.
void runGuarded(const std::function<void()>& handler);

// A container whose children stand at twips positions counted from `origin` (in the form's
// coordinates) rather than from the container's own corner.
void setTwipsOrigin(QWidget* container, QPoint origin);
QPoint twipsOrigin(const QWidget* container);

// The timer control drives a precise QTimer: its interval and enabled state set the QTimer, and
// every timeout is one timer.fire(). An interval of 0 keeps the timer still, as in the classic
// toolkits. The QTimer is owned by parent.
QTimer* bindTimer(ui::Timer& timer, QObject* parent);

// Draws the line controls of a form whose names start with one of the prefixes: visible ones,
// in z-order, in their own colour. It covers its parent and lets mouse events through.
class LineCanvas : public QWidget {
    Q_OBJECT

public:
    LineCanvas(ui::Form& form, std::vector<std::string> prefixes, QWidget* parent);
    bool draws(const ui::Control& line) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ui::Form& form_;
    std::vector<std::string> prefixes_;
};

// The two-value chart of a running test: time passed, then time left.
class ChartBar : public QWidget {
    Q_OBJECT

public:
    explicit ChartBar(QWidget* parent = nullptr);
    void setValues(double passed, double left);
    double passed() const { return passed_; }
    double left() const { return left_; }
    QSize sizeHint() const override { return {90, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double passed_ = 0, left_ = 0;
};

// A frame around the widget that has the keyboard focus in one window, drawn over the window's
// other widgets, so that a participant working from the keyboard always sees where a key goes:
// the style's own marks are faint or missing on buttons, sliders and lists. It follows the focus
// and the widget's moves, and hides while the window holds no focus.
class FocusMark : public QWidget {
    Q_OBJECT

public:
    explicit FocusMark(QWidget* window);
    // The widget it frames, or null while it is hidden.
    QWidget* target() const { return isVisible() ? target_.data() : nullptr; }
    static constexpr int width = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focus);
    void place();

    QPointer<QWidget> target_;
    std::vector<QPointer<QWidget>> watched_;
};

// Keeps a form's view in line with the form: caption, shown or hidden, the focus, and the
// controls added at run time. Created by bindForm as a child of the view.
class FormBinder : public QObject {
    Q_OBJECT

public:
    FormBinder(ui::Form& form, QWidget* root);

    ui::Form& form() const { return form_; }
    // While set, showing the form leaves the view alone: the host is about to run it modally.
    void setShowDeferred(bool deferred) { showDeferred_ = deferred; }
    void refresh();
    // Gives the focus to the widget of the form's focus control, if it lacks it.
    void applyFocus();

private:
    void bindLater(ui::Control* control);
    void bindPending();

    ui::Form& form_;
    QWidget* root_;
    bool showDeferred_ = false;
    unsigned appliedFocusRequests_ = 0;
    std::vector<ui::Control*> pending_;
};

// Binds every control of the form to the widget of its name under root (timers to new QTimers,
// lines to the LineCanvas that draws them); controls without a widget stay unbound. Controls
// added to the form later are bound as soon as the event loop runs.
FormBinder* bindForm(ui::Form& form, QWidget* root);

// Binds one control to its widget; false when the widget does not suit the control's kind.
bool bindControl(ui::Control& control, QWidget* root);

}  // namespace orvex::desktop
