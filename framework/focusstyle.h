#pragma once

#include <QProxyStyle>

// The platform's style with the keyboard focus drawn plainly: a two-pixel
// frame in the highlight colour around the focused button, box or row, where
// the base style draws a faint one or none.
class FocusStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};
