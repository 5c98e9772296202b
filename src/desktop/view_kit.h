// Small helpers the views share to create their widgets.
#pragma once

#include <QFont>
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

// The fixed-pitch font of the tables whose columns are lined up with blanks.
QFont fixedPitchFont();

}  // namespace orvex::desktop
