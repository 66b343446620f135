#pragma once

// The dialog font's base units: average character width and character height.
struct DialogBaseUnits {
    int cx = 0;
    int cy = 0;
};

// Dialog units to pixels, rounded as the dialog manager does (x * cx / 4,
// y * cy / 8).
int DialogUnitsToPixelsX(int x, const DialogBaseUnits& units);
int DialogUnitsToPixelsY(int y, const DialogBaseUnits& units);

// Base units of the font a template names at a point size.
DialogBaseUnits MeasureDialogFont(const char* fontName, int pointSize);
