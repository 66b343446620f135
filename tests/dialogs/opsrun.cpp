/*
 * Runs the drive operations dialog in process so that a test can act on it and read what it left
 * behind. RunDriveOps opens a host dialog for the list box, fills the list and opens the probed
 * dialog inside the host's loop, so two modal loops are nested. Both dialogs post their work from
 * OnInitDialog, and the results are copied out while dialog and list still exist.
 */
#include "tests/dialogs/opsrun.h"

#include <gtest/gtest.h>

#include "res/templates.h"
#include "tests/support/posttoloop.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowdriver.h"

namespace opstest {
namespace {

class ProbedOps : public CDriveOpsDlg {
  public:
    ProbedOps(const platform::DriveMap& drives, std::function<void(CDriveOpsDlg&)> act)
        : CDriveOpsDlg(drives), m_act(std::move(act)) {}

  protected:
    BOOL OnInitDialog() override {
        const BOOL focus = CDriveOpsDlg::OnInitDialog();
        // Posted, not called, so that the act meets a dialog whose OnInitDialog has returned.
        testsupport::PostToEventLoop([this] {
            m_act(*this);
            // An act that did not close the dialog would leave DoModal waiting for good; 99 ends
            // it and shows up as the result.
            if (IsRunning()) EndDialog(99);
        });
        return focus;
    }

  private:
    std::function<void(CDriveOpsDlg&)> m_act;
};

class ListHost : public CDialog {
  public:
    explicit ListHost(std::function<void(CListBox&)> body)
        : CDialog(MainDialogTemplate()), m_body(std::move(body)) {}

  protected:
    BOOL OnInitDialog() override {
        testsupport::PostToEventLoop([this] {
            m_body(*static_cast<CListBox*>(GetDlgItem(1013)));
            EndDialog(IDOK);
        });
        return TRUE;
    }

  private:
    std::function<void(CListBox&)> m_body;
};

}  // namespace

std::vector<Entry> EntriesOf(const CListBox& list) {
    std::vector<Entry> entries;
    for (int i = 0; i < list.GetCount(); ++i) {
        std::string text;
        list.GetText(i, text);
        entries.emplace_back(text, static_cast<uint32_t>(list.GetItemData(i)));
    }
    return entries;
}

void AddEntries(CListBox& list, const std::vector<Entry>& entries) {
    // AddString returns the index where the text landed, so the data stays with its own text
    // wherever the list places it.
    for (const Entry& e : entries) list.SetItemData(list.AddString(e.first), e.second);
}

void WithMainSerialList(const std::function<void(CListBox&)>& body) {
    ListHost host(body);
    host.DoModal();
}

OpsOutcome RunDriveOps(const OpsStart& start, const std::function<void(CDriveOpsDlg&)>& act) {
    OpsOutcome out;
    WithMainSerialList([&](CListBox& list) {
        AddEntries(list, start.registered);
        const platform::DriveMap drives = testsupport::CurrentDriveMap();
        ProbedOps dialog(drives, act);
        dialog.m_drive = start.drive;
        dialog.m_serial = start.serial;
        dialog.m_filter = start.filter;
        // The host's list outlives the dialog, because the host's loop is waiting for this body to
        // return.
        dialog.m_pSerialList = &list;
        out.result = dialog.DoModal();
        out.action = dialog.m_action;
        out.filter = dialog.m_filter;
        out.written = dialog.m_written;
        out.registered = EntriesOf(list);
    });
    return out;
}

void Click(CDriveOpsDlg& dialog, int id) {
    CWnd* button = dialog.GetDlgItem(id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    testsupport::ClickButton(*button);
}

}  // namespace opstest
