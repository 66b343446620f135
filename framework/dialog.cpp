/*
 * Handles dialog lifetime, control lookup and command routing over a DialogWidget that exists only
 * while DoModal runs. Control wrappers come in two ways: members bound through DDX_Control, which
 * the dialog borrows, and objects GetDlgItem makes on demand, which it owns. Both refer to
 * children of the widget, so TearDown detaches or destroys them before the widget goes.
 */
#include "framework/dialog.h"

#include <QEventLoop>
#include <QGuiApplication>

#include "framework/controls.h"
#include "framework/dialogwidget.h"
#include "framework/listbox.h"
#include "framework/listctrl.h"

// Carries the dialog through DoDataExchange to the DDX_Control calls, which reach BindControl by
// it.
class CDataExchange {
  public:
    explicit CDataExchange(CDialog* dialog) : m_pDlgWnd(dialog) {}
    CDialog* m_pDlgWnd;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    dx->m_pDlgWnd->BindControl(id, control);
}

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate), m_parent(parent) {}

CDialog::~CDialog() {
    TearDown();
}

INT_PTR CDialog::DoModal() {
    // Only EndDialog ends a dialog; hiding the last window must not end the loops.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_ended = false;
    // Stays the result if the loop ends without EndDialog.
    m_result = -1;
    m_dialog = std::make_unique<DialogWidget>(*this, m_template);
    // Comes before DoDataExchange and OnInitDialog, which may already use the window and its
    // controls.
    Attach(m_dialog.get(), 0);
    CDataExchange dx(this);
    DoDataExchange(&dx);
    const BOOL defaultFocus = OnInitDialog();
    // OnInitDialog may have called EndDialog; the window is then not shown at all.
    if (!m_ended) {
        if (defaultFocus) m_dialog->FocusFirstTabStop();
        m_dialog->show();
        QEventLoop loop;
        m_loop = &loop;
        // Tested again because an EndDialog during show() found m_loop still null and had no loop
        // to stop.
        if (!m_ended) loop.exec(QEventLoop::DialogExec);
        m_loop = nullptr;
    }
    TearDown();
    return m_result;
}

void CDialog::EndDialog(int result) {
    // The widget is hidden but not destroyed here, so a handler called from it can still return
    // through it; DoModal tears it down after the loop.
    m_result = result;
    m_ended = true;
    if (m_dialog != nullptr) m_dialog->hide();
    if (m_loop != nullptr) m_loop->exit(0);
}

// The window is gone after DoModal: bound members no longer have one.
void CDialog::TearDown() {
    for (CWnd* control : m_bound) control->Attach(nullptr, control->GetDlgCtrlID());
    m_bound.clear();
    m_items.clear();
    Attach(nullptr, 0);
    m_dialog.reset();
}

void CDialog::BindControl(int id, CWnd& control) {
    if (m_dialog == nullptr) return;
    control.Attach(m_dialog->Control(id), id);
    m_bound.push_back(&control);
}

CWnd* CDialog::GetDlgItem(int id) const {
    if (m_dialog == nullptr || m_dialog->Control(id) == nullptr) return nullptr;
    // One wrapper is kept per id, so repeated calls return the same pointer until TearDown clears
    // the map.
    auto& slot = m_items[id];
    if (slot == nullptr) {
        slot.reset(MakeItemWrapper(id));
        slot->Attach(m_dialog->Control(id), id);
    }
    return slot.get();
}

// A wrapper of the control's own class, so that casts to it are sound.
CWnd* CDialog::MakeItemWrapper(int id) const {
    for (const ControlTemplate& c : m_template.controls) {
        if (c.id != id) continue;
        switch (c.kind) {
            case ControlKind::PushButton:
            case ControlKind::DefPushButton:
            case ControlKind::CheckBox:
                return new CButton;
            case ControlKind::Edit:
                return new CEdit;
            case ControlKind::Static:
            case ControlKind::Icon:
                return new CStatic;
            case ControlKind::ListView:
                return new CListCtrl;
            case ControlKind::ListBox:
                return new CListBox;
            case ControlKind::ProgressBar:
                return new CProgressCtrl;
            case ControlKind::GroupBox:
                return new CWnd;
        }
    }
    return new CWnd;
}

CMenu* CDialog::GetSystemMenu(BOOL) {
    return &m_systemMenu;
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    // The high word holds the code: 0x00010005 is code 1 from control 5 and is left to overrides.
    if (HIWORD(wParam) != 0) return FALSE;  // notifications other than a click
    // Looked up first, so mapping IDOK or IDCANCEL takes the place of OnOK or OnCancel.
    if (const auto it = m_commands.find(id); it != m_commands.end()) {
        it->second();
        return TRUE;
    }
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

void CDialog::OnNotify(int, int, int) {}

BOOL CDialog::OnDeviceChange(UINT, DWORD_PTR) {
    return TRUE;
}

void CDialog::OnActivate(UINT, BOOL) {}

void CDialog::OnMinimizedChanged(BOOL) {}

void CDialog::OnShown() {}

void CDialog::OnSysCommand(UINT, LPARAM) {}

void CDialog::MapCommand(int id, std::function<void()> handler) {
    m_commands[id] = std::move(handler);
}
