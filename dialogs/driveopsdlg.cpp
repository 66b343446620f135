/*
 * Runs the dialog for one drive, which picks a follow-up action, edits the list of registered
 * serials and writes a volume serial or label. OnInitDialog fills the controls and keeps what it
 * saw of the card in m_seen. Both write handlers offer an unmount, compare the card with m_seen,
 * write, and then refresh m_seen. Changes to the serial list stay in the dialog until OnApply
 * copies them to the caller's list; the other ways out discard them.
 */
#include "dialogs/driveopsdlg.h"

#include <cstdio>

#include "dialogs/parsehex.h"
#include "dialogs/serialwrite.h"
#include "drives/rightsnotice.h"
#include "drives/unmountoffer.h"
#include "drives/volumeidentity.h"
#include "framework/responder.h"
#include "platform/files/drivesession.h"
#include "platform/host/hostfs.h"
#include "platform/rawvolume.h"
#include "res/templates.h"

namespace {

// The second button, Cancel, is the default, so a stray Enter doesn't start a write.
constexpr UINT kWriteQuestion = MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2;

constexpr const char* kSerialWritten = "ボリュームシリアルを書き込みました。";
constexpr const char* kWriteFailed = "ボリュームの書込みに失敗しました";
constexpr const char* kAlreadyRegistered = "すでにそのボリュームシリアルは登録されています。";
constexpr const char* kLabelWritten = "ボリューム名を変更しました";
constexpr const char* kLabelNotWritten = "ボリューム名の変更ができませんでした。";
constexpr const char* kLabelFailed =
    "ボリューム名の変更ができませんでした。\r\n"
    "使用できない記号などが使用されていないか確認してください";

// Keeps only the low 16 bits, so the upper half has to be shifted down first: 0x1234ABCD gives
// "ABCD", and shifted by 16 it gives "1234".
std::string Hex4(uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%.4X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

std::string PromptFor(int drive) {
    char text[96];
    std::snprintf(text, sizeof text, "ドライブ '%c' に行う処理を選択してください", 'A' + drive);
    return text;
}

std::string SerialQuestion(uint32_t serial) {
    char text[640];
    std::snprintf(
        text, sizeof text,
        "ボユームシリアル番号を '%.4X-%.4X' へ変更してもよろしいですか？\r\n\r\n"
        "※書込み後の取消はできません。\r\n"
        "書き込み途中に不具合などがあると論理フォーマットが破損することがありますので、"
        "\r\nあからじめバックアップを取っておいてください。\r\n\r\n本当に書き込みますか？",
        static_cast<unsigned>(serial >> 16), static_cast<unsigned>(serial & 0xFFFF));
    return text;
}

// Entries keep their item data, whatever their text says.
void CopySerialEntries(const CListBox& from, CListBox& to) {
    for (int i = 0; i < from.GetCount(); ++i) {
        std::string text;
        from.GetText(i, text);
        // The data goes to the index AddString returned, not to i, so it stays with its text
        // wherever the list places the row.
        const int at = to.AddString(text);
        to.SetItemData(at, from.GetItemData(i));
    }
}

// Compares the item data, not the text, and only its low 32 bits; -1 means the serial isn't
// listed.
int FindSerial(const CListBox& list, uint32_t serial) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (static_cast<uint32_t>(list.GetItemData(i)) == serial) return i;
    }
    return -1;
}

}  // namespace

CDriveOpsDlg::CDriveOpsDlg(const platform::DriveMap& drives)
    : CDialog(DriveOpsDialogTemplate()), m_drives(drives) {
    MapCommand(1, [this] { ChooseAction(kActionRecovery); });
    MapCommand(1002, [this] { ChooseAction(kActionImageBackup); });
    MapCommand(1003, [this] { ChooseAction(kActionFileBackup); });
    // Also the Escape key and the close box.
    MapCommand(2, [this] { OnApply(); });
    // This way out leaves m_action, m_filter and the caller's list as they were.
    MapCommand(3, [this] { CDialog::OnCancel(); });
    MapCommand(1006, [this] { OnWriteSerial(); });
    MapCommand(1014, [this] { OnRegister(); });
    MapCommand(1015, [this] { OnDeregister(); });
    MapCommand(1007, [this] { OnWriteLabel(); });
}

void CDriveOpsDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, 1004, m_prompt);
    DDX_Control(dx, 1009, m_currentUpper);
    DDX_Control(dx, 1010, m_currentLower);
    DDX_Control(dx, 1011, m_newUpper);
    DDX_Control(dx, 1012, m_newLower);
    DDX_Control(dx, 1013, m_serials);
    DDX_Control(dx, 1005, m_filterCheck);
    DDX_Control(dx, 1017, m_currentLabel);
    DDX_Control(dx, 1018, m_newLabel);
}

BOOL CDriveOpsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_prompt.SetWindowText(PromptFor(m_drive));
    ShowSerial(m_currentUpper, m_currentLower, m_serial);
    // The new serial starts as the current one, so the user edits from there.
    ShowSerial(m_newUpper, m_newLower, m_serial);
    m_filterCheck.SetCheck(m_filter);
    // Without a caller's list the dialog starts with no entries, and OnApply has nowhere to copy
    // them.
    if (m_pSerialList != nullptr) CopySerialEntries(*m_pSerialList, m_serials);
    // Stays empty when no volume can be seen; the label fields then aren't filled, and a card put
    // in later counts as a different one.
    m_seen = LookAtCard(m_drives, m_drive);
    if (m_seen) {
        m_currentLabel.SetWindowText(m_seen->label);
        m_newLabel.SetWindowText(m_seen->label);
    }
    return TRUE;
}

void CDriveOpsDlg::ShowSerial(CEdit& upper, CEdit& lower, uint32_t serial) {
    upper.SetWindowText(Hex4(serial >> 16));
    lower.SetWindowText(Hex4(serial));
}

uint32_t CDriveOpsDlg::NewSerial() const {
    return SerialFromFields(m_newUpper.GetWindowText(), m_newLower.GetWindowText());
}

// The action is set before OnOK closes the dialog. This skips OnApply, so edits to the filter and
// the serial list aren't handed back.
void CDriveOpsDlg::ChooseAction(DriveAction action) {
    m_action = action;
    CDialog::OnOK();
}

// A refused write says why on a line of its own: where the card is mounted,
// or the device's own refusal (locked, held, gone) with the device it names.
std::string CDriveOpsDlg::WithMountedReason(const std::string& text) const {
    const char letter = static_cast<char>('A' + m_drive);
    const std::string reason = m_drives.MountedReason(letter);
    if (!reason.empty()) return text + "\r\n" + reason;
    // Opened for writing only to learn the error, as the failed write's own error isn't passed in;
    // nothing is written through it. If the open succeeds there is no reason to add.
    auto probe = platform::RawVolume::Open(m_drives, letter, platform::VolumeAccess::Write);
    if (probe) return text;
    if (probe.error() == platform::DeviceError::Access) {
        return text + "\r\n" + MissingRightsText(m_drives, letter);
    }
    std::string why = text + "\r\n" + m_drives.DescribeError(letter, probe.error());
    if (const std::optional<std::string> entry = m_drives.EntryPath(letter)) {
        why += " (" + platform::FollowLinks(*entry) + ")";
    }
    return why;
}

// A card put in since the dialog looked is not the user's choice: nothing is
// written to it. No card at all is left to the write, which then fails.
bool CDriveOpsDlg::StillTheCardShown() {
    const std::optional<CardSeen> now = LookAtCard(m_drives, m_drive);
    // Size, serial and label must all match. If no card was seen at the start but one is there
    // now, the two differ and the write is refused.
    if (!now || now == m_seen) return true;
    AfxMessageBox(CardSwappedText(m_drive), MB_OK | MB_ICONWARNING);
    return false;
}

void CDriveOpsDlg::OnWriteSerial() {
    // Read once, before the question, so the number the user confirms is the number written.
    const uint32_t serial = NewSerial();
    if (AfxMessageBox(SerialQuestion(serial), kWriteQuestion) != IDOK) return;
    if (!OfferUnmount(m_drives, m_drive, AfxMessageBox)) return;
    // Checked after the boxes, because the card can be changed while they wait for an answer.
    if (!StillTheCardShown()) return;
    if (!WriteVolumeSerial(m_drives, m_drive, serial)) {
        AfxMessageBox(WithMountedReason(kWriteFailed));
        return;
    }
    // The write changed the serial, so the card no longer matches the old m_seen; without this the
    // next write would be refused as a swapped card.
    m_seen = LookAtCard(m_drives, m_drive);
    AfxMessageBox(kSerialWritten);
    ShowSerial(m_currentUpper, m_currentLower, serial);
    ShowSerial(m_newUpper, m_newLower, serial);
    // Set by either kind of write, and a later failure doesn't take it back.
    m_written = 1;
}

void CDriveOpsDlg::OnRegister() {
    const uint32_t serial = NewSerial();
    // Looked up by value, so an entry with a different text but the same serial still counts as
    // registered.
    if (FindSerial(m_serials, serial) >= 0) {
        AfxMessageBox(kAlreadyRegistered);
        return;
    }
    const int at = m_serials.AddString(SerialText(serial));
    m_serials.SetItemData(at, serial);
}

// The count drops with each deletion, so the same index is looked at again.
void CDriveOpsDlg::OnDeregister() {
    int i = 0;
    while (i < m_serials.GetCount()) {
        // With rows 1 and 2 of four selected, deleting row 1 moves row 2 up to index 1, where the
        // next turn finds it; stepping on at once would skip it.
        if (m_serials.GetSel(i) > 0) {
            m_serials.DeleteString(i);
        } else {
            ++i;
        }
    }
}

void CDriveOpsDlg::OnWriteLabel() {
    const std::string text = m_newLabel.GetWindowText();
    if (!OfferUnmount(m_drives, m_drive, AfxMessageBox)) return;
    if (!StillTheCardShown()) return;
    // The engine applies the label rules: empty removes, forbidden characters refused.
    const auto written =
        platform::SetVolumeLabelA(m_drives, static_cast<char>('A' + m_drive), text);
    if (!written) {
        // Only a label the rules refuse points at its characters.
        const bool device = written.error() != platform::FileError::UnsafeName;
        AfxMessageBox(device ? WithMountedReason(kLabelNotWritten) : kLabelFailed);
        return;
    }
    // The label is part of the comparison, so m_seen has to take in the new one before another
    // write.
    m_seen = LookAtCard(m_drives, m_drive);
    AfxMessageBox(kLabelWritten);
    m_currentLabel.SetWindowText(text);
    m_written = 1;
}

void CDriveOpsDlg::OnApply() {
    // Escape and the close box come through here as well, so no action may be left for the caller
    // to carry out.
    m_action = kActionNone;
    m_filter = m_filterCheck.GetCheck();
    if (m_pSerialList != nullptr) {
        // Emptied first, so that removed entries disappear from the caller's list and kept ones
        // aren't doubled.
        m_pSerialList->ResetContent();
        CopySerialEntries(m_serials, *m_pSerialList);
    }
    CDialog::OnOK();
}
