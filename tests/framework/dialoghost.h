#pragma once

#include <functional>
#include <tuple>
#include <vector>

#include "framework/dialog.h"

// A dialog on a test's template that runs the test's body inside its modal
// loop and records every command and notification it receives.
class HostDialog : public CDialog {
  public:
    using Body = std::function<void(HostDialog&)>;
    HostDialog(const DialogTemplate& dialogTemplate, Body body);

    std::vector<WPARAM> commands;
    std::vector<std::tuple<int, int, int>> notifies;  // control, code, item
    std::vector<UINT> sysCommands;
    bool endOnCancel = true;  // IDCANCEL ends the dialog as the base does

  protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnNotify(int controlId, int code, int item) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnCancel() override;

  private:
    Body m_body;
};

// Runs the dialog; the body's end result, or 99 when the body did not end it.
INT_PTR RunHostDialog(const DialogTemplate& dialogTemplate, const HostDialog::Body& body);
