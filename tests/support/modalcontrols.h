#pragma once

#include <string>

// The controls of the modal window on top, for a dialog that a test cannot
// reach as an object (one that a handler builds on its own stack).
namespace testsupport {

// Sets the text of its nth single-line edit, in the order the controls were made.
bool SetModalEditText(int nth, const std::string& text);
std::string ModalEditText(int nth);
// Clicks the nth of its push buttons with this text (0 for the first).
bool ClickModalButtonNth(const std::string& text, int nth);

}  // namespace testsupport
