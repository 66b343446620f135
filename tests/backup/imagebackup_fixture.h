#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/wintypes.h"

// Runs of the image backup in a recording window, and what they left.
namespace imagebackuptest {

constexpr int kE = 'E' - 'A';
constexpr UINT kRowStates = LVIS_SELECTED | LVIS_DROPHILITED;

struct Request {
    std::string backupRoot;
    int32_t serialFilter = 0;
    std::vector<uint32_t> registered = {};
    bool minimized = false;
    int times = 1;
    // Runs inside the backup's first event drain (after the device is open).
    std::function<void()> duringCopy = {};
};

// The window as one backup left it; before it the row carried markers ("x"),
// both states, progress 7 of 100 and the status text "before".
struct Outcome {
    int result = -1;
    std::array<std::string, 9> cells;
    std::string status;
    int position = -1;
    int rangeLow = -1;
    int rangeHigh = -1;
    UINT states = 0;
    bool iconic = false;
    bool duringCopyRan = false;
};

std::vector<Outcome> BackUpImage(const Request& request, int index = kE);

// Regular files of a folder, by name, sorted (hidden ones included).
std::vector<std::string> FilesIn(const std::string& folder);
bool IsReadOnlyFile(const std::string& path);
// "YYYYMMDD_HHMMSS.ZVK" of the local time `secondsFromNow` away.
std::string ImageNameAt(int secondsFromNow);

// A tmpfs mounted at a fresh folder for the scope (root only).
class ScopedTmpfs {
  public:
    ScopedTmpfs(const std::string& where, const std::string& options);
    ~ScopedTmpfs();
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
    bool mounted() const { return m_mounted; }

  private:
    std::string m_where;
    bool m_mounted = false;
};

}  // namespace imagebackuptest
