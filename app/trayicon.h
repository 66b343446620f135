#pragma once

#include <cstdint>
#include <string>

#include "framework/notifyicon.h"
#include "framework/wintypes.h"

class CWnd;

// The notification-area icon. The Windows record's fields are kept as plain
// members so that each operation writes only its own fields and a balloon
// reuses what earlier calls left.
class CTrayIcon {
public:
    BOOL AddIcon(int icon, UINT id, CWnd* wnd, const char* tip);
    BOOL SetCallbackMessage(UINT message, CWnd* wnd);
    BOOL ShowBalloon(UINT id, CWnd* wnd, const char* title, const char* text, UINT timeoutMs,
                     DWORD infoFlags);
    BOOL DeleteIcon(UINT id, CWnd* wnd);

    const std::string& Tip() const { return m_tip; }

private:
    NotifyIcon m_icon;
    uint32_t m_cbSize = 0;
    CWnd* m_hWnd = nullptr;
    UINT m_uID = 0;
    UINT m_uFlags = 0;
    UINT m_uCallbackMessage = 0;
    int m_hIcon = 0;
    std::string m_tip;
    std::string m_info;
    UINT m_uTimeout = 0;
    std::string m_infoTitle;
    DWORD m_dwInfoFlags = 0;
};
