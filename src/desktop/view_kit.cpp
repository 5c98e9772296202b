#include "desktop/view_kit.h"

#include <QFontDatabase>

namespace orvex::desktop {

QFont scaledFont(QFont font, double factor, bool bold) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

QFont fixedPitchFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(font.pointSizeF() * 0.85);  // a scenario table fits the tab's width
    return font;
}

}  // namespace orvex::desktop
