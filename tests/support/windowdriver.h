#pragma once

#include <string>
#include <vector>

class CWnd;

// Drives a framework window the way a user would, through Qt events, so that
// tests need no Qt headers of their own.
namespace testsupport {

enum class Key { Escape, Enter, Space };
// The key goes to the window's focused control (or the window), and on to the
// window when the control does not take it.
void PressKey(const CWnd& window, Key key);
void ClickButton(const CWnd& button);
// The title bar's close box.
void CloseWindow(const CWnd& window);
// A mouse double click on a row of a list control.
void DoubleClickRow(const CWnd& list, int row);

struct WidgetRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// In its parent; for a window the frame's position on the screen and the size
// of its inside, as dialog templates give them.
WidgetRect GeometryOf(const CWnd& window);
// Geometry of each control of a dialog, in the order they were made.
std::vector<WidgetRect> ControlRects(const CWnd& dialog);
// The family of the font the window draws with.
std::string FontFamilyOf(const CWnd& window);
// True when the control has its window's focus.
bool IsFocused(const CWnd& window);

// What a progress bar draws: Qt's endless busy animation, or the share of the
// bar that is filled, in percent.
struct ProgressLook {
    bool busy = false;
    int filledPercent = 0;
};
ProgressLook LookOf(const CWnd& progressBar);

}  // namespace testsupport
