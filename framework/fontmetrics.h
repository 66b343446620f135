#pragma once

#include <QFont>

#include "framework/wnd.h"

// Average width of the 52 Latin letters, rounded, as the system measures
// dialog base units.
int AverageCharWidth(const QFont& font);
// TEXTMETRIC of a font.
TEXTMETRIC MeasureFont(const QFont& font);
// The font a template names; Japanese template fonts fall back to a gothic font.
QFont TemplateFont(const char* name, int pointSize);
