/*
 * Draws the focus frame in place of the base style's focus rectangle, and on top of a push
 * button's panel when that button has the focus.
 */
#include "framework/focusstyle.h"

#include <QPainter>
#include <QStyleOption>

namespace {

void DrawFocusFrame(const QStyleOption& option, QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(option.palette.color(QPalette::Active, QPalette::Highlight), 2));
    // A two-pixel pen straddles its path, so the inset keeps the frame inside: a 20-pixel width is
    // stroked from 0 to 20.
    painter.drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter.restore();
}

}  // namespace

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        DrawFocusFrame(*option, *painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element == PE_PanelButtonCommand && (option->state & State_HasFocus)) {
        DrawFocusFrame(*option, *painter);
    }
}
