#include "app/traymenu.h"
#include "app/aboutdlg.h"

#include "framework/dialog.h"
#include "framework/menu.h"
#include "res/resources.h"

namespace {

enum Entry : UINT { kShow = 1, kHide, kAbout, kExit, kStop };

constexpr int kAboutText = 101;

bool ExitEnabled(const CDialog& window) {
    const CWnd* button = window.GetDlgItem(IDCANCEL);
    return button == nullptr || button->IsWindowEnabled() != FALSE;
}

}  // namespace

void FillTrayMenu(CMenu& menu, const CDialog& window) {
    if (window.IsWindowVisible() != FALSE) {
        menu.AppendMenu(MF_STRING, kHide, "ウィンドウを隠す(&H)");
    } else {
        menu.AppendMenu(MF_STRING, kShow, "ウィンドウを表示(&S)");
    }
    menu.AppendMenu(MF_STRING, kAbout, LoadStringResource(kAboutText));
    const auto* work = dynamic_cast<const StoppableWork*>(&window);
    if (work != nullptr && work->WorkRunning()) menu.AppendMenu(MF_STRING, kStop, "中止(&C)");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(ExitEnabled(window) ? MF_STRING : MF_STRING | MF_GRAYED, kExit, "終了(&X)");
}

// The window may have been shown or hidden since the menu was written.
void ChooseTrayMenuEntry(CDialog& window, UINT iconId, UINT entry) {
    if (!window.HasWindow()) return;
    const bool visible = window.IsWindowVisible() != FALSE;
    switch (entry) {
        case kShow:
        case kHide:
            if (visible == (entry == kHide)) {
                window.DispatchCommand(iconId, static_cast<LPARAM>(WM_LBUTTONDOWN));
            }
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
