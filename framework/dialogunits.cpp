/*
 * Scales template coordinates to pixels by the dialog font's measured size, rounding each value to
 * the nearest pixel.
 */
#include "framework/dialogunits.h"

#include "framework/fontmetrics.h"

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
    // Widened so that the product cannot overflow an int. For x 50 and cx 7: 350 plus 2, over 4,
    // is 88.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

int DialogUnitsToPixelsX(int x, const DialogBaseUnits& units) {
    return MulDiv(x, units.cx, 4);
}

int DialogUnitsToPixelsY(int y, const DialogBaseUnits& units) {
    return MulDiv(y, units.cy, 8);
}

DialogBaseUnits MeasureDialogFont(const char* fontName, int pointSize) {
    const TEXTMETRIC tm = MeasureFont(TemplateFont(fontName, pointSize));
    return DialogBaseUnits{tm.tmAveCharWidth, tm.tmHeight};
}
