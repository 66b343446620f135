#pragma once

#include <functional>
#include <map>
#include <memory>

#include <vector>

#include "framework/dialogtemplate.h"
#include "framework/menu.h"
#include "framework/wnd.h"

class CDataExchange;
class DialogWidget;
class QEventLoop;

// Binds a control member to the dialog's control of that id.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// A dialog built from its template. The message map is the set of virtual
// handlers below plus the command ids registered with MapCommand.
class CDialog : public CWnd {
  public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window, runs DoDataExchange and OnInitDialog, shows it and
    // handles events until EndDialog; returns the EndDialog result.
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    CWnd* GetDlgItem(int id) const;
    const DialogTemplate& Template() const { return m_template; }

    // Framework side: entry points the widget calls.
    BOOL DispatchCommand(WPARAM wParam, LPARAM lParam) { return OnCommand(wParam, lParam); }
    void DispatchNotify(int controlId, int code, int item) { OnNotify(controlId, code, item); }
    BOOL DispatchDeviceChange(UINT event, DWORD_PTR data) { return OnDeviceChange(event, data); }
    void DispatchSysCommand(UINT id, LPARAM lParam) { OnSysCommand(id, lParam); }
    void DispatchActivate(UINT state, BOOL minimized) { OnActivate(state, minimized); }
    void DispatchMinimizedChanged(BOOL minimized) { OnMinimizedChanged(minimized); }
    void DispatchShown() { OnShown(); }

    // The system menu; its entries appear in the window's context menu.
    CMenu* GetSystemMenu(BOOL revert);
    // True while DoModal's loop runs and EndDialog has not been called.
    bool IsRunning() const { return m_loop != nullptr && !m_ended; }

  protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void OnOK();      // id 1, the Enter key
    virtual void OnCancel();  // id 2, the Escape key and the close box
    // Base routing: ids registered with MapCommand, then IDOK and IDCANCEL.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnNotify(int controlId, int code, int item);
    virtual BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    // Window state as Qt reports it.
    virtual void OnActivate(UINT state, BOOL minimized);
    virtual void OnMinimizedChanged(BOOL minimized);
    // The window was shown; called from the event loop once the show is done.
    virtual void OnShown();
    virtual void OnSysCommand(UINT id, LPARAM lParam);

    void MapCommand(int id, std::function<void()> handler);

  private:
    friend class DialogWidget;
    friend void DDX_Control(CDataExchange* dx, int id, CWnd& control);
    void BindControl(int id, CWnd& control);
    void TearDown();
    CWnd* MakeItemWrapper(int id) const;

    const DialogTemplate& m_template;
    CWnd* m_parent;
    std::map<int, std::function<void()>> m_commands;
    std::unique_ptr<DialogWidget> m_dialog;
    mutable std::map<int, std::unique_ptr<CWnd>> m_items;  // GetDlgItem's wrappers
    std::vector<CWnd*> m_bound;                            // members bound by DDX_Control
    CMenu m_systemMenu;
    QEventLoop* m_loop = nullptr;
    INT_PTR m_result = -1;
    bool m_ended = false;
};
