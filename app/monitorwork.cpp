// The main window's side of the work: the members that name the work forward
// to the core, and the window serves it through WorkWindow.
#include <utility>

#include "app/zlv12dlg.h"
#include "backup/folderchain.h"
#include "framework/responder.h"

int CMonitorDlg::BackupImage(int index) {
    return m_backups.Image(*this, index, nullptr);
}

void CMonitorDlg::RecoverImage(int index) {
    m_backups.Recover(*this, index);
}

void CMonitorDlg::BackupFiles(int index) {
    m_backups.Files(*this, index, nullptr);
}

// The leading :: in the body reaches the free function; without it this member would call itself.
void CMonitorDlg::CreateFolderChain(const std::string& path) {
    ::CreateFolderChain(path);
}

// Null for an index outside 0 to kDriveCount - 1 and for a slot that holds no object, so the
// result needs a test before use.
CDriveSlot* CMonitorDlg::Slot(int index) {
    return index >= 0 && index < kDriveCount ? m_slots[index].get() : nullptr;
}

// Built from the current members on each call, so settings changed in the middle of a run reach
// work that asks again. The values are matched by position and must keep the order of the fields
// in WorkOptions.
WorkOptions CMonitorDlg::Options() const {
    return WorkOptions{m_doImage,       m_doFile, m_moveAfterBackup, m_serialFilter, m_backupRoot,
                       m_imageSettleMs, m_exfat};
}

bool CMonitorDlg::IsSerialRegistered(uint32_t serial) const {
    for (int k = 0; k < m_serialList.GetCount(); ++k) {
        // Both sides are compared as unsigned 32-bit values, so a serial with its top bit set
        // matches too.
        if (static_cast<uint32_t>(m_serialList.GetItemData(k)) == serial) return true;
    }
    return false;
}

void CMonitorDlg::SetStatusText(const std::string& text) {
    // Kept apart from the composed line, so that StatusText can return the text without the
    // additions.
    m_workStatus = text;
    ShowStatusLine(ComposedStatus());
}

// Returns the former setting, so a caller can put it back when done.
bool CMonitorDlg::PaceStatus(bool paced) {
    return std::exchange(m_pacedStatus, paced);
}

void CMonitorDlg::ShowStatusNow() {
    m_statusText.FlushPacedText(true);
}

void CMonitorDlg::NoteBackupFolder(const std::string& folder) {
    m_trayIcon.SetBackupFolder(folder);
}

// The work reads back what it wrote, without the progress shown after it.
std::string CMonitorDlg::StatusText() const {
    const std::string shown = m_statusText.PacedText();
    // While the line still shows m_shownStatus, the work gets its own text back; any other text is
    // returned as it stands.
    return shown == m_shownStatus ? m_workStatus : shown;
}

void CMonitorDlg::SetProgressRange(int lower, int upper) {
    m_progress.SetRange32(lower, upper);
    m_progressLower = lower;
    m_progressUpper = upper;
    // Comes last, after the members hold the new range, so the tip is not refreshed with old
    // values.
    ShowWorkTip();
}

void CMonitorDlg::SetProgressPos(int position) {
    m_progress.SetPos(position);
    m_progressPos = position;
    ShowWorkTip();
}

void CMonitorDlg::SetCellText(int row, int column, const std::string& text) {
    m_driveList.SetItemText(row, column, text);
}

BOOL CMonitorDlg::IsRowChecked(int row) const {
    return m_driveList.GetCheck(row);
}

void CMonitorDlg::ClearRowHighlight(int row) {
    // State 0 under this mask clears just these two bits and leaves the row's other states, such
    // as focus, alone.
    m_driveList.SetItemState(row, 0, LVIS_SELECTED | LVIS_DROPHILITED);
}

int CMonitorDlg::MessageBox(const std::string& text, UINT type) {
    // Flushed before the box opens, because the call does not return until the user has answered.
    m_statusText.FlushPacedText(true);
    return AfxMessageBox(text, type);
}

void CMonitorDlg::ShowBalloon(const std::string& text, UINT timeoutMs, DWORD infoFlags) {
    m_statusText.FlushPacedText(true);
    m_trayIcon.ShowBalloon(kTrayIconId, this, "Zelvan", text.c_str(), timeoutMs, infoFlags);
}

void CMonitorDlg::ShowFolderBalloon(const std::string& text, UINT timeoutMs, DWORD infoFlags) {
    m_statusText.FlushPacedText(true);
    // The final true is the only difference from ShowBalloon.
    m_trayIcon.ShowBalloon(kTrayIconId, this, "Zelvan", text.c_str(), timeoutMs, infoFlags, true);
}

std::optional<std::string> CMonitorDlg::OpenFileDialog(const FileOpenRequest& request) {
    return CurrentResponder().OpenFile({request.title, request.filterName, request.pattern,
                                        request.initialFolder, request.defaultExtension});
}
