// Small helpers the views share to create their widgets.
#pragma once

#include <QFont>
#include <QLabel>
#include <QWidget>

#include "desktop/binders.h"
#include "ui/controls.h"

namespace orvex::desktop {

// A new widget named after the control it will show.
template <class W>
W* named(const ui::Control& control, QWidget* parent = nullptr) {
    auto* widget = new W(parent);
    widget->setObjectName(toQString(control.name()));
    return widget;
}

QFont scaledFont(QFont font, double factor, bool bold);

// A one-line label for texts of any length (a login name may be thousands of characters): it
// asks its layout for no more than a line of about forty characters and shows what does not fit
// elided with "…", so the controls beside and below it stay on screen. The text stays whole.
class ElidingLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // What the label shows at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The fixed-pitch font of the tables whose columns are lined up with blanks.
QFont fixedPitchFont();

}  // namespace orvex::desktop
