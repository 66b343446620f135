#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/wintypes.h"
#include "framework/notifyicon.h"

class CWnd;

// The notification-area icon. The Windows record's fields are kept as plain
// members so that each operation writes only its own fields and a balloon
// reuses what earlier calls left.
class CTrayIcon {
  public:
    BOOL AddIcon(int icon, UINT id, CWnd* wnd, const char* tip);
    BOOL SetCallbackMessage(UINT message, CWnd* wnd);
    // `opensFolder`: the balloon tells of the backup folder that its click opens.
    BOOL ShowBalloon(UINT id, CWnd* wnd, const char* title, const char* text, UINT timeoutMs,
                     DWORD infoFlags, bool opensFolder = false);
    // A new tip for the icon there is; kept for the balloons after it.
    BOOL SetTip(const char* tip);
    BOOL DeleteIcon(UINT id, CWnd* wnd);
    // The icon's context menu, for the window that owns the icon; a click on a
    // balloon opens the last backup folder, as the menu's entry does.
    BOOL SetMenu(CWnd* wnd);
    void SetBackupFolder(const std::string& folder) { m_backupFolder = folder; }

    const std::string& Tip() const { return m_tip; }
    uint32_t RecordSize() const { return m_cbSize; }
    UINT Flags() const { return m_uFlags; }
    // The icon as the shell shows it.
    const NotifyIcon& Icon() const { return m_icon; }

    // Field sizes of the record, terminator included.
    static constexpr size_t kTipBytes = 64;
    static constexpr size_t kInfoBytes = 256;
    static constexpr size_t kInfoTitleBytes = 64;

  private:
    // Sends the mouse message to the window as the callback message would.
    void Route(UINT mouseMessage);

    NotifyIcon m_icon;
    std::string m_backupFolder;  // where the last backup went; empty: none yet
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
