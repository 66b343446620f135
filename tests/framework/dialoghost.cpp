/*
 * Runs a test's body inside a live modal dialog: DoModal reaches OnInitDialog, which queues the
 * body, and the handlers record what arrives meanwhile.
 */
#include "tests/framework/dialoghost.h"

#include "tests/support/posttoloop.h"

HostDialog::HostDialog(const DialogTemplate& dialogTemplate, Body body)
    : CDialog(dialogTemplate), m_body(std::move(body)) {}

BOOL HostDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Queued rather than called, so the body meets a dialog whose initialisation is over.
    testsupport::PostToEventLoop([this] {
        m_body(*this);
        // A body that has already ended the dialog keeps its own result.
        if (IsRunning()) EndDialog(99);
    });
    return TRUE;
}

BOOL HostDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    commands.push_back(wParam);
    return CDialog::OnCommand(wParam, lParam);
}

void HostDialog::OnNotify(int controlId, int code, int item) {
    notifies.emplace_back(controlId, code, item);
}

void HostDialog::OnSysCommand(UINT id, LPARAM) {
    sysCommands.push_back(id);
}

void HostDialog::OnCancel() {
    // OnCommand has recorded the command by now, even if the dialog stays open.
    if (endOnCancel) CDialog::OnCancel();
}

INT_PTR RunHostDialog(const DialogTemplate& dialogTemplate, const HostDialog::Body& body) {
    HostDialog dialog(dialogTemplate, body);
    return dialog.DoModal();
}
