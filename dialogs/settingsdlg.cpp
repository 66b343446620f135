/*
 * Shows the settings held in the dialog's fields and writes them back only when OK is pressed.
 * OnInitDialog copies the fields into the controls, the handlers then change controls alone, and
 * Collect copies the controls back before closing. Cancelling therefore leaves the fields as the
 * caller filled them. The delete option depends on the file backup box and asks for confirmation
 * when it is ticked.
 */
#include "dialogs/settingsdlg.h"

#include <optional>

#include "framework/responder.h"
#include "res/resources.h"

namespace {

constexpr int kSettingsTemplate = 130;
constexpr int kDoImageBox = 1007;
constexpr int kDoFileBox = 1008;
constexpr int kMoveBox = 1005;
constexpr int kRootEdit = 1009;
constexpr int kStartMinimizedBox = 1010;
constexpr int kSerialFilterBox = 1016;
constexpr int kDefaultFolderButton = 1002;
constexpr int kBrowseButton = 1003;

constexpr const char* kMoveQuestion =
    "ファイルをバックアップ後削除する設定にしますか？\r\n"
    "削除するとゴミ箱などにはいらずに消去されます\r\n"
    "主にメモリーカードのバックアップ後すぐの再利用向けの機能ですが気をつけて使用してください\r\n"
    "\r\n"
    "※フォルダ構造は保存されます。";
constexpr const char* kMoveUndone = "設定を解除しました";
constexpr const char* kBrowseTitle = "バックアップを保存する基準フォルダを指定してください";

// Folds any non-zero check state to 1, so the stored options are 0 or 1 whatever the caller had
// put in.
int32_t CheckState(const CButton& box) {
    return box.GetCheck() != 0 ? 1 : 0;
}

}  // namespace

CSettingsDlg::CSettingsDlg() : CDialog(DialogTemplateById(kSettingsTemplate)) {
    // Collect takes over IDOK and has to call CDialog::OnOK itself, or the dialog would not close.
    MapCommand(IDOK, [this] { Collect(); });
    MapCommand(kMoveBox, [this] { ConfirmMove(); });
    MapCommand(kDoFileBox, [this] { ApplyMoveEnable(); });
    // Fills the edit only; the folder counts once Collect reads it.
    MapCommand(kDefaultFolderButton, [this] { m_rootEdit.SetWindowText(m_defaultRoot); });
    MapCommand(kBrowseButton, [this] { BrowseRoot(); });
}

void CSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kDoImageBox, m_doImageBox);
    DDX_Control(dx, kDoFileBox, m_doFileBox);
    DDX_Control(dx, kMoveBox, m_moveBox);
    DDX_Control(dx, kRootEdit, m_rootEdit);
    DDX_Control(dx, kStartMinimizedBox, m_startMinimizedBox);
    DDX_Control(dx, kSerialFilterBox, m_serialFilterBox);
}

BOOL CSettingsDlg::OnInitDialog() {
    // Comes first: as in MFC, the base call runs the data exchange that binds the controls used
    // below.
    CDialog::OnInitDialog();
    m_doImageBox.SetCheck(m_doImage != 0 ? 1 : 0);
    m_doFileBox.SetCheck(m_doFile != 0 ? 1 : 0);
    m_moveBox.SetCheck(m_moveAfterBackup != 0 ? 1 : 0);
    m_rootEdit.SetWindowText(m_backupRoot);
    m_startMinimizedBox.SetCheck(m_startMinimized != 0 ? 1 : 0);
    m_serialFilterBox.SetCheck(m_serialFilter != 0 ? 1 : 0);
    // Needs the file box already set, since it reads the control and not m_doFile.
    ApplyMoveEnable();
    return TRUE;
}

// A disabled delete option is taken as it stands: greying it out keeps it.
void CSettingsDlg::Collect() {
    m_doImage = CheckState(m_doImageBox);
    m_doFile = CheckState(m_doFileBox);
    m_moveAfterBackup = CheckState(m_moveBox);
    // Taken as typed; an empty or nonexistent folder is not rejected here.
    m_backupRoot = m_rootEdit.GetWindowText();
    m_startMinimized = CheckState(m_startMinimizedBox);
    m_serialFilter = CheckState(m_serialFilterBox);
    // Last, so that the fields are complete when DoModal returns IDOK.
    CDialog::OnOK();
}

// Called at opening and after each click on the file box, so the two boxes stay in step.
void CSettingsDlg::ApplyMoveEnable() {
    m_moveBox.EnableWindow(m_doFileBox.GetCheck() != 0 ? TRUE : FALSE);
}

void CSettingsDlg::ConfirmMove() {
    // The click has already changed the box, so a cleared box means the option was switched off,
    // which needs no question.
    if (m_moveBox.GetCheck() == 0) return;
    // Cancel is the default button, so pressing Enter by reflex does not turn deletion on.
    if (AfxMessageBox(kMoveQuestion, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDOK) return;
    AfxMessageBox(kMoveUndone, MB_OK);
    m_moveBox.SetCheck(0);
}

// The browser starts where it likes, not at the folder in the edit.
void CSettingsDlg::BrowseRoot() {
    const std::optional<std::string> chosen = CurrentResponder().BrowseFolder(kBrowseTitle, "");
    // No folder or an empty one leaves the edit as it was.
    if (chosen && !chosen->empty()) m_rootEdit.SetWindowText(*chosen);
}
