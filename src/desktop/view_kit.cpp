/*
 * Derives fonts from existing ones and provides a label that gives way in a tight layout: its size
 * hints cap the width it asks for, and painting cuts the text to the width it gets.
 */
#include "desktop/view_kit.h"

#include <algorithm>

#include <QPainter>
#include <QStyle>

#include <QFontDatabase>

namespace orvex::desktop {

QFont scaledFont(QFont font, double factor, bool bold) {
    // The font must be sized in points; one sized in pixels reports -1 here.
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

namespace {
// The widest line the label asks for, and the least it can do with, in average characters.
constexpr int hintCharacters = 40;
constexpr int leastCharacters = 8;
}  // namespace

QSize ElidingLabel::sizeHint() const {
    QSize size = QLabel::sizeHint();
    // At an average character width of 7 pixels the cap is 280; shorter text keeps its own smaller
    // width.
    size.setWidth(std::min(size.width(), fontMetrics().averageCharWidth() * hintCharacters));
    return size;
}

QSize ElidingLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    size.setWidth(std::min(size.width(), fontMetrics().averageCharWidth() * leastCharacters));
    return size;
}

QString ElidingLabel::shownText() const {
    // Computed from the current width at each call, so text() stays whole and widening the label
    // brings the rest back.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // QLabel's own painting is replaced entirely, so the frame has to be drawn here.
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

}  // namespace orvex::desktop
