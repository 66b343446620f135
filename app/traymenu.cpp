/*
 * Builds the icon's menu from the window's present state and carries out the entry chosen from it.
 * Nothing is remembered between the two steps, so the choice looks at the window again instead of
 * relying on what the menu showed. Most entries become commands sent to the window, which keeps
 * its own rules for them in one place.
 */
#include "app/traymenu.h"
#include "app/aboutdlg.h"

#include "framework/dialog.h"
#include "framework/menu.h"
#include "platform/session/opener.h"
#include "res/resources.h"

namespace {

// These numbers tie the two steps together: FillTrayMenu appends an entry under one and
// ChooseTrayMenuEntry receives it back.
enum Entry : UINT { kShow = 1, kHide, kOpenFolder, kAbout, kExit, kStop };

constexpr int kAboutText = 101;

// A window without an exit button counts as one that can be left.
bool ExitEnabled(const CDialog& window) {
    const CWnd* button = window.GetDlgItem(IDCANCEL);
    return button == nullptr || button->IsWindowEnabled() != FALSE;
}

}  // namespace

void FillTrayMenu(CMenu& menu, const CDialog& window, const std::string& backupFolder) {
    if (window.IsWindowVisible() != FALSE) {
        menu.AppendMenu(MF_STRING, kHide, "ウィンドウを隠す(&H)");
    } else {
        menu.AppendMenu(MF_STRING, kShow, "ウィンドウを表示(&S)");
    }
    menu.AppendMenu(backupFolder.empty() ? MF_STRING | MF_GRAYED : MF_STRING, kOpenFolder,
                    "バックアップフォルダを開く");
    menu.AppendMenu(MF_STRING, kAbout, LoadStringResource(kAboutText));
    const auto* work = dynamic_cast<const StoppableWork*>(&window);
    if (work != nullptr && work->WorkRunning()) menu.AppendMenu(MF_STRING, kStop, "中止(&C)");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(ExitEnabled(window) ? MF_STRING : MF_STRING | MF_GRAYED, kExit, "終了(&X)");
}

// The window may have been shown or hidden since the menu was written.
void OpenBackupFolder(const std::string& folder) {
    if (!folder.empty()) static_cast<void>(platform::OpenInFileManager(folder));
}

void ChooseTrayMenuEntry(CDialog& window, UINT iconId, UINT entry,
                         const std::string& backupFolder) {
    if (!window.HasWindow()) return;
    const bool visible = window.IsWindowVisible() != FALSE;
    switch (entry) {
        case kShow:
        case kHide:
            // The left click toggles, so it is sent only if the window is still in the state the
            // entry was written for. Choosing kShow when the window is already visible compares
            // true with false and does nothing; a click sent then would hide it.
            if (visible == (entry == kHide)) {
                window.DispatchCommand(iconId, static_cast<LPARAM>(WM_LBUTTONDOWN));
            }
            break;
        case kOpenFolder:
            OpenBackupFolder(backupFolder);
            break;
        case kAbout:
            window.DispatchSysCommand(kAboutCommand, 0);
            break;
        case kExit:
            window.DispatchCommand(IDCANCEL, 0);
            break;
        case kStop:
            if (auto* work = dynamic_cast<StoppableWork*>(&window)) work->RequestStop();
            break;
        default:
            break;
    }
}
