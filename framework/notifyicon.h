#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/wintypes.h"

class QMenu;
class QSystemTrayIcon;
class CMenu;
class CWnd;

// Mouse messages of the icon beyond those in wintypes.h.
constexpr UINT WM_MBUTTONDOWN = 0x0207;

// Whether the desktop has a notification area to hold the icon, so that a
// window hidden into it can be brought back. Headless there is no desktop to
// ask, and the icon counts as there.
bool HasNotificationArea();

// The shell's notification-area icon (Shell_NotifyIconA's place) over
// QSystemTrayIcon. Balloons go through the responder: headless it prints them;
// with a display it hands them back to the icon's presenter, which shows them
// on the tray or, with no tray, on the desktop notification service.
class NotifyIcon {
  public:
    NotifyIcon();
    ~NotifyIcon();
    NotifyIcon(const NotifyIcon&) = delete;
    NotifyIcon& operator=(const NotifyIcon&) = delete;

    // FALSE when the icon is already there.
    BOOL Add(int iconResource, const std::string& tip);
    // The modifying calls fail (FALSE) while the icon is not there, as the shell's do.
    BOOL SetTip(const std::string& tip);
    // Mouse events arrive as the Windows mouse message numbers (WM_LBUTTONDOWN, ...).
    BOOL SetCallback(std::function<void(UINT mouseMessage)> callback);
    BOOL ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                     DWORD infoFlags);
    // A click on the icon's balloon.
    BOOL SetBalloonClick(std::function<void()> clicked);
    // The icon's context menu: `fill` writes its entries each time it opens; the
    // chosen entry's id reaches `choose` from the event loop, once the menu is closed.
    BOOL SetMenu(std::function<void(CMenu& menu)> fill, std::function<void(UINT id)> choose);
    BOOL Remove();
    bool IsAdded() const;
    std::string Tip() const;

    // Framework side: the Qt icon, null while the icon is not there; its menu,
    // null until one is set.
    QSystemTrayIcon* Tray() const;
    QMenu* Menu() const;
    struct State;  // opaque outside notifyicon.cpp

  private:
    std::unique_ptr<State> m_state;
};
