#pragma once

#include <string>

// The controls of the modal window on top, looked at and changed as a user
// would, for tests that drive a dialog opened by the window under test.
namespace testsupport {

// The check box with this text: 1 set, 0 clear, -1 when there is none.
int ModalCheckState(const std::string& text);
// The button or check box with this text takes input.
bool ModalButtonEnabled(const std::string& text);
// The text of its one-line edit (the first one), and typing over it.
std::string ModalEditText();
bool SetModalEditText(const std::string& text);

// The Escape key to its focused control (on to the window when the control
// does not take it), and its title bar's close box.
bool PressEscapeInModal();
bool CloseModalWindow();

// The Qt folder dialog on top, as the default responder shows it.
struct FolderDialogView {
    bool shown = false;
    std::string title;
    bool directoriesOnly = false;  // lists and returns folders only
    bool canMakeFolder = false;    // its new-folder button takes input
};
FolderDialogView ModalFolderDialog();
// Chooses the folder (an existing one) and accepts, or rejects with an empty path.
bool AnswerModalFolderDialog(const std::string& folder);

// Its nth single-line edit, in the order the controls were made.
bool SetModalEditText(int nth, const std::string& text);
std::string ModalEditText(int nth);
// Clicks the nth of its push buttons with this text (0 for the first).
bool ClickModalButtonNth(const std::string& text, int nth);

}  // namespace testsupport
