/*
 * Checks how a modal dialog turns keys, button clicks, the close box and system menu entries into
 * commands, and which value DoModal then returns. A HostDialog runs the test's lambda inside its
 * loop and records the commands, which are compared after DoModal has returned. Where window
 * contents matter, the lambda copies them into locals, because the windows are gone by then. If
 * the lambda does not end the dialog, the host ends it with 99.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/controls.h"
#include "framework/listbox.h"
#include "framework/listctrl.h"
#include "tests/framework/dialoghost.h"
#include "tests/support/windowdriver.h"

namespace {

using testsupport::Key;

// Has no default button, so Enter has to fall back to IDOK. The edit comes first among the tab
// stops, which the focus check in the data exchange test depends on.
const DialogTemplate& Plain() {
    static const DialogTemplate t{
        50,
        "plain",
        0,
        0,
        200,
        120,
        "ＭＳ ゴシック",
        12,
        kCaption | kSysMenu,
        {
            {1010, ControlKind::Edit, "", 5, 5, 80, 12, kTabStop},
            {1011, ControlKind::PushButton, "Go", 5, 20, 40, 14, kTabStop},
            {1012, ControlKind::CheckBox, "Tick", 5, 40, 60, 10, kTabStop},
            {1013, ControlKind::Static, "Hint", 5, 55, 60, 8, 0},
        }};
    return t;
}

// The default button has id 7 rather than IDOK, so a test can tell whether Enter pressed the
// button or used the fallback.
const DialogTemplate& WithDefault() {
    static const DialogTemplate t{
        51,
        "default",
        0,
        0,
        200,
        120,
        "FixedSys",
        14,
        kCaption,
        {
            {1010, ControlKind::Edit, "", 5, 5, 80, 12, kTabStop},
            {7, ControlKind::DefPushButton, "Default", 5, 20, 40, 14, kTabStop},
        }};
    return t;
}

struct KeyCase {
    const char* name;
    // A function rather than a reference, so the template is built when the test runs and not
    // while the static test table is being set up.
    const DialogTemplate& (*dialog)();
    Key key;
    WPARAM command;  // what the dialog receives
    INT_PTR result;  // what DoModal returns
};

class DialogKeys : public testing::TestWithParam<KeyCase> {};

// Escape is the cancel command; Enter is the default button, else IDOK.
TEST_P(DialogKeys, KeySendsItsCommand) {
    const KeyCase& c = GetParam();
    std::vector<WPARAM> seen;
    HostDialog dialog(c.dialog(), [&](HostDialog& d) { testsupport::PressKey(d, c.key); });
    const INT_PTR result = dialog.DoModal();
    // Comparing the whole list also fails if one key press sends its command twice.
    EXPECT_EQ(dialog.commands, std::vector<WPARAM>{c.command});
    EXPECT_EQ(result, c.result);
}

// Command 7 has no handler that ends the dialog, so in EnterPressesDefault the body returns with
// the dialog still running and the host's 99 comes back. IDOK and IDCANCEL end it themselves and
// are returned as the result.
INSTANTIATE_TEST_SUITE_P(
    Table, DialogKeys,
    testing::Values(KeyCase{"EscapeCancels", Plain, Key::Escape, IDCANCEL, IDCANCEL},
                    KeyCase{"EnterIsOk", Plain, Key::Enter, IDOK, IDOK},
                    KeyCase{"EnterPressesDefault", WithDefault, Key::Enter, 7, 99},
                    KeyCase{"EscapeWithDefault", WithDefault, Key::Escape, IDCANCEL, IDCANCEL}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(Dialog, CloseBoxIsTheCancelCommandAndTheHandlerDecides) {
    HostDialog dialog(Plain(), [](HostDialog& d) {
        // Makes the host's OnCancel swallow the command, standing for a handler that refuses to
        // close.
        d.endOnCancel = false;
        testsupport::CloseWindow(d);
        EXPECT_TRUE(d.IsRunning());
        EXPECT_TRUE(d.IsWindowVisible());
        d.endOnCancel = true;
        testsupport::CloseWindow(d);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The refused attempt is recorded too, since the command is noted before OnCancel decides.
    EXPECT_EQ(dialog.commands, (std::vector<WPARAM>{IDCANCEL, IDCANCEL}));
}

TEST(Dialog, ButtonClickSendsItsIdAndCheckBoxToggles) {
    CButton tick;
    int checked = -1;
    HostDialog dialog(Plain(), [&](HostDialog& d) {
        testsupport::ClickButton(*d.GetDlgItem(1011));
        CButton* box = static_cast<CButton*>(d.GetDlgItem(1012));
        testsupport::ClickButton(*box);
        checked = box->GetCheck();
    });
    dialog.DoModal();
    // A check box click sends a command with its id just as a button click does, and also moves
    // its state from 0 to 1.
    EXPECT_EQ(dialog.commands, (std::vector<WPARAM>{1011, 1012}));
    EXPECT_EQ(checked, 1);
}

// A control bound by DDX_Control works while the window exists, and has no
// window once DoModal has returned.
class BindingDialog : public HostDialog {
  public:
    using HostDialog::HostDialog;
    // These members belong to the dialog object, so they still exist after the window is destroyed
    // and can be asked about it.
    CEdit edit;
    CStatic hint;

  protected:
    // Ties each member to the control with that id. The binding has to be in place before the body
    // runs, since the body uses hint and edit directly.
    void DoDataExchange(CDataExchange* dx) override {
        HostDialog::DoDataExchange(dx);
        DDX_Control(dx, 1010, edit);
        DDX_Control(dx, 1013, hint);
    }
};

TEST(Dialog, DataExchangeBindsByIdUntilTheWindowGoes) {
    std::string hintText, editText;
    bool focusedFirst = false;
    BindingDialog dialog(Plain(), [&](HostDialog& d) {
        // Valid because the body is called with the very object it was given to, which is a
        // BindingDialog here.
        auto& self = static_cast<BindingDialog&>(d);
        hintText = self.hint.GetWindowText();
        self.edit.SetWindowText("ドライブ E:\\");
        editText = self.edit.GetWindowText();
        focusedFirst = testsupport::IsFocused(self.edit);
    });
    dialog.DoModal();
    EXPECT_EQ(hintText, "Hint");
    EXPECT_EQ(editText, "ドライブ E:\\");
    EXPECT_TRUE(focusedFirst);
    EXPECT_FALSE(dialog.edit.HasWindow());
    EXPECT_FALSE(dialog.HasWindow());
    // Reading a control that has lost its window gives an empty text, not the last one it showed.
    EXPECT_EQ(dialog.edit.GetWindowText(), "");
}

TEST(Dialog, EndDialogDuringInitialisationSkipsTheLoop) {
    // Derives from CDialog directly, so no posted body and no 99 can take part in the result.
    class EndsEarly : public CDialog {
      public:
        EndsEarly() : CDialog(Plain()) {}

      protected:
        BOOL OnInitDialog() override {
            // Called before the modal loop starts. The result must be kept and the loop not
            // entered, so DoModal returns 5.
            EndDialog(5);
            return TRUE;
        }
    } dialog;
    EXPECT_EQ(dialog.DoModal(), 5);
}

TEST(Dialog, SystemMenuEntriesReachOnSysCommand) {
    HostDialog dialog(Plain(), [](HostDialog& d) {
        CMenu* menu = d.GetSystemMenu(FALSE);
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, 16, "About");
        // Guards the indexing below. The separator counts as an entry, so "About" is at index 1.
        ASSERT_EQ(menu->Entries().size(), 2u);
        EXPECT_TRUE(menu->Entries()[0].separator);
        // Sends the id stored in the menu entry, so the recorded 16 proves both the entry and the
        // dispatch.
        d.DispatchSysCommand(menu->Entries()[1].id, 0);
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.sysCommands, std::vector<UINT>{16});
}

TEST(Dialog, EnableAndShowReportThePreviousState) {
    RunHostDialog(Plain(), [](HostDialog& d) {
        CWnd* button = d.GetDlgItem(1011);
        // The two return values have opposite senses: EnableWindow returns TRUE if the control was
        // disabled before, ShowWindow returns TRUE if it was visible before.
        EXPECT_EQ(button->EnableWindow(FALSE), FALSE);  // was enabled
        EXPECT_FALSE(button->IsWindowEnabled());
        EXPECT_EQ(button->EnableWindow(TRUE), TRUE);  // was disabled
        EXPECT_TRUE(button->ShowWindow(SW_HIDE));
        EXPECT_FALSE(button->IsWindowVisible());
        EXPECT_FALSE(button->ShowWindow(SW_SHOW));
        // An id that no control carries gives a null pointer, so callers can test for it.
        EXPECT_EQ(d.GetDlgItem(4242), nullptr);
    });
}

}  // namespace
