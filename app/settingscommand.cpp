// The 基本設定 button: the settings dialog on copies of the main window's
// options and backup root, taken back only on 設定.
#include <cstring>
#include <string>

#include "app/settings_text.h"
#include "app/zlv12dlg.h"
#include "backup/folderchain.h"
#include "dialogs/settingsdlg.h"
#include "framework/responder.h"
#include "platform/host/missingfolder.h"

namespace {

constexpr const char* kRootTooLong =
    "バックアップルートフォルダのパスが長すぎます（2080バイト以上）\r\n"
    "バックアップルートフォルダは変更しませんでした";

// "/" alone is the file-system root as the user chose it, not an empty root.
std::string RootFromDialog(const std::string& text) {
    return text == "/" ? text : WithoutTrailingSeparator(text);
}

// The next backup would fail there without a word, so the user hears of it now.
void TellIfRootMissing(const std::string& root) {
    const int error = platform::MissingFolderError(root);
    if (error == 0) return;
    AfxMessageBox("バックアップルートフォルダ " + root + " を作成できませんでした\r\n" +
                  std::strerror(error));
}

void TakeBackupRoot(CMonitorDlg& window, const std::string& text) {
    if (text.size() >= kFolderChainLimit) {
        AfxMessageBox(kRootTooLong);
        return;
    }
    window.m_backupRoot = RootOrDefault(RootFromDialog(text), window.m_defaultRoot);
    window.CreateFolderChain(window.m_backupRoot);
    TellIfRootMissing(window.m_backupRoot);
}

}  // namespace

// Open in the middle of a run as well: the work reads the options anew each time.
void CMonitorDlg::OnSettingsButton() {
    CSettingsDlg dialog;
    dialog.m_doImage = m_doImage;
    dialog.m_doFile = m_doFile;
    dialog.m_moveAfterBackup = m_moveAfterBackup;
    dialog.m_startMinimized = m_startMinimized;
    dialog.m_serialFilter = m_serialFilter;
    dialog.m_backupRoot = m_backupRoot;
    dialog.m_defaultRoot = m_defaultRoot;
    if (dialog.DoModal() != IDOK) return;
    m_doImage = dialog.m_doImage;
    m_doFile = dialog.m_doFile;
    m_moveAfterBackup = dialog.m_moveAfterBackup;
    m_startMinimized = dialog.m_startMinimized;
    m_serialFilter = dialog.m_serialFilter;
    TakeBackupRoot(*this, dialog.m_backupRoot);
    SettingsMayHaveChanged();
}
