#pragma once

#include <string>
#include <vector>

// The modal window on top (a dialog opened from inside another one's handler),
// looked at and closed the way a user would.
namespace testsupport {

bool HasModalWindow();
std::string ModalWindowTitle();
// The texts of its labels, in child order.
std::vector<std::string> ModalWindowLabels();
// Clicks its push button with this text; false when there is none.
bool ClickModalButton(const std::string& text);

}  // namespace testsupport
