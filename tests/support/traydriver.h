#pragma once

class CWnd;
class NotifyIcon;

// Drives the notification-area icon and the window states through Qt, the way
// the desktop would, so that tests need no Qt headers of their own.
namespace testsupport {

// Handles every waiting event, also those that handling posts in turn.
void SettleEvents();

// What Qt reports for the mouse on the icon.
enum class IconEvent { Trigger, DoubleClick, Context, MiddleClick };
void SendIconEvent(const NotifyIcon& icon, IconEvent event);
// A left click as Qt reports it: Trigger; a double click: Trigger, DoubleClick.
void ClickIcon(const NotifyIcon& icon);
void DoubleClickIcon(const NotifyIcon& icon);

// The title bar's minimize button: the window manager minimizes a shown window.
void MinimizeByTitleBar(const CWnd& window);

// The window becomes the active one by a mouse click on it, or otherwise
// (keyboard, the window manager); it is made inactive first when it is active.
void ActivateByClick(const CWnd& window);
void ActivateByKeyboard(const CWnd& window);

}  // namespace testsupport
