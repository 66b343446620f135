#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// What an open-file dialog on screen shows: its folder and the names it lists
// (the ones a user can pick, folders included), and the texts of its visible
// labels and buttons, mnemonic marks dropped.
struct FileDialogView {
    std::string folder;
    std::vector<std::string> names;
    std::vector<std::string> texts;
};

// Looks at the open-file dialog on screen every few milliseconds while it
// lives, and hands each new view to `seen`; tests need no Qt headers for it.
class FileDialogWatch {
  public:
    explicit FileDialogWatch(std::function<void(const FileDialogView&)> seen);
    ~FileDialogWatch();
    FileDialogWatch(const FileDialogWatch&) = delete;
    FileDialogWatch& operator=(const FileDialogWatch&) = delete;

  private:
    struct Timer;
    std::unique_ptr<Timer> m_timer;
};

}  // namespace testsupport
