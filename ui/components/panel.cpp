/*
 * Draws a panel's frame and works out the room it leaves for aligned children, which take their
 * places again at each resize.
 */
#include "panel.h"

#include <qdrawutil.h>
#include <QPainter>

namespace korvala::components {

TPanel::TPanel(QWidget* parent, const TControlDesign& design, const TPanelDesign& settings)
    : QWidget(parent), TControl(*this, design), settings_(settings) {
    setAutoFillBackground(true);
}

int TPanel::BorderWidth() const {
    return settings_.BorderStyle == TBorderStyle::bsSingle ? 2 : 0;
}

int TPanel::BevelWidth() const {
    return settings_.BevelOuter == TBevelCut::bvNone ? 0 : 1;
}

QPoint TPanel::ClientOrigin() const {
    return {BorderWidth(), BorderWidth()};
}

QRect TPanel::AlignRect() const {
    // With a border and a bevel the inset is 2 + 1 = 3, so a panel of 100 by 50 leaves 94 by 44 at
    // (3, 3).
    const int inset = BorderWidth() + BevelWidth();
    return rect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QRect edge = rect();
    if (settings_.BorderStyle == TBorderStyle::bsSingle) {
        qDrawWinPanel(&painter, edge, palette(), /*sunken=*/true);
        // The sunken frame is two pixels wide, as BorderWidth() counts it; the bevel is drawn just
        // inside.
        edge.adjust(2, 2, -2, -2);
    }
    if (settings_.BevelOuter == TBevelCut::bvRaised) {
        qDrawShadePanel(&painter, edge, palette(), /*sunken=*/false, /*lineWidth=*/1);
    }
}

void TPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    AlignControls(*this);
}

}  // namespace korvala::components
