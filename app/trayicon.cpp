/*
 * Keeps the notification-area icon's record and passes each change on to m_icon. An operation
 * first stores its flags and its texts, cut to the record's field sizes, and then calls m_icon.
 * AddIcon has to come first: the id it stores is what SetMenu and Route hand to the window, and
 * its tip is sent again with a balloon.
 */
#include "app/trayicon.h"

#include <algorithm>

#include "app/traymenu.h"
#include "framework/dialog.h"

namespace {

constexpr uint32_t kFirstRecordSize = 88;  // up to a 64-byte szTip
constexpr uint32_t kFullRecordSize = 504;  // balloon fields and guidItem
constexpr UINT NIF_MESSAGE = 0x01;
constexpr UINT NIF_ICON = 0x02;
constexpr UINT NIF_TIP = 0x04;
constexpr UINT NIF_INFO = 0x10;

// At most fieldBytes - 1 bytes of text, never ending inside a UTF-8 character.
std::string FitField(const char* text, size_t fieldBytes) {
    const std::string all = text != nullptr ? text : "";
    size_t length = std::min(all.size(), fieldBytes - 1);
    // all[length] is the first byte dropped; while it is a continuation byte, the cut lies inside
    // a character and moves back. With a 64-byte field, one ASCII letter and then three-byte
    // characters, the cut starts at 63, passes 62 and stops at 61, where a character begins.
    if (length < all.size()) {
        while (length > 0 && (static_cast<unsigned char>(all[length]) & 0xC0) == 0x80) --length;
    }
    return all.substr(0, length);
}

}  // namespace

BOOL CTrayIcon::AddIcon(int icon, UINT id, CWnd* wnd, const char* tip) {
    m_cbSize = kFirstRecordSize;
    m_hWnd = wnd;
    m_uID = id;
    m_uFlags = tip != nullptr ? NIF_ICON | NIF_TIP : NIF_ICON;
    m_hIcon = icon;
    m_tip = FitField(tip, kTipBytes);
    return m_icon.Add(m_hIcon, m_tip);
}

BOOL CTrayIcon::SetCallbackMessage(UINT message, CWnd* wnd) {
    m_cbSize = kFirstRecordSize;
    m_hWnd = wnd;
    m_uFlags = NIF_MESSAGE;
    m_uCallbackMessage = message;
    // The handler holds this, so the object must neither move nor die while m_icon can still call
    // it.
    return m_icon.SetCallback([this](UINT mouseMessage) { Route(mouseMessage); });
}

BOOL CTrayIcon::ShowBalloon(UINT id, CWnd* wnd, const char* title, const char* text, UINT timeoutMs,
                            DWORD infoFlags, bool opensFolder) {
    m_cbSize = kFullRecordSize;
    m_hWnd = wnd;
    m_uFlags = NIF_TIP | NIF_INFO;
    m_uID = id;
    m_info = FitField(text, kInfoBytes);
    m_infoTitle = FitField(title, kInfoTitleBytes);
    m_uTimeout = timeoutMs;
    m_dwInfoFlags = infoFlags;
    // The tip flag sends the stored tip again, unchanged.
    if (m_icon.SetTip(m_tip) == FALSE) return FALSE;
    return m_icon.ShowBalloon(m_infoTitle, m_info, m_uTimeout, m_dwInfoFlags,
                              opensFolder && !m_backupFolder.empty());
}

BOOL CTrayIcon::SetTip(const char* tip) {
    m_cbSize = kFirstRecordSize;
    m_uFlags = NIF_TIP;
    m_tip = FitField(tip, kTipBytes);
    return m_icon.SetTip(m_tip);
}

BOOL CTrayIcon::DeleteIcon(UINT id, CWnd* wnd) {
    m_cbSize = kFirstRecordSize;
    m_hWnd = wnd;
    m_uFlags = NIF_ICON;
    m_uID = id;
    return m_icon.Remove();
}

BOOL CTrayIcon::SetMenu(CWnd* wnd) {
    auto* dialog = dynamic_cast<CDialog*>(wnd);
    if (dialog == nullptr) return FALSE;
    // The id is copied now, so a later change of m_uID does not reach the menu. The folder is held
    // by reference, so the menu and the balloon click see what SetBackupFolder stores afterwards.
    const UINT id = m_uID;
    const std::string& folder = m_backupFolder;
    m_icon.SetBalloonClick([&folder] { OpenBackupFolder(folder); });
    return m_icon.SetMenu(
        [dialog, &folder](CMenu& menu) { FillTrayMenu(menu, *dialog, folder); },
        [dialog, id, &folder](UINT entry) { ChooseTrayMenuEntry(*dialog, id, entry, folder); });
}

// Only WM_COMMAND reaches a window here; wParam is the icon id, lParam the mouse message.
void CTrayIcon::Route(UINT mouseMessage) {
    auto* dialog = dynamic_cast<CDialog*>(m_hWnd);
    if (dialog == nullptr || m_uCallbackMessage != WM_COMMAND) return;
    dialog->DispatchCommand(m_uID, static_cast<LPARAM>(mouseMessage));
}
