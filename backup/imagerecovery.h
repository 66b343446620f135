#pragma once

#include <optional>
#include <string>

class WorkWindow;

// Writes a backup image that the user chooses back onto drive `index`, after
// the user has confirmed it, and reads it back before calling it done.
void RecoverImage(WorkWindow& window, int index);

// The open-file dialog for a backup image, starting in initialFolder (the
// dialog's own choice when empty); none when the user cancels.
std::optional<std::string> ChooseImageFile(WorkWindow& owner, const std::string& initialFolder);
