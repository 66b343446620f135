#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/drivemap.h"

namespace testsupport {

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

// Changes the current directory for the scope (the drive map and the settings
// file are found through it).
class ScopedChdir {
  public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

  private:
    std::string m_old;
};

struct CommandResult {
    int status = -1;     // exit code, or -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};
// Runs a shell command line.
CommandResult Run(const std::string& command);
// Single-quotes a word for the shell.
std::string Quote(const std::string& word);
// Runs a command line and throws with its output when it fails.
void RunChecked(const std::string& command);

bool IsRoot();
bool HaveCommand(const std::string& name);

std::string ReadFile(const std::string& path);
// Files anywhere below the folder whose names start with `prefix`.
int FilesBelow(const std::string& folder, const std::string& prefix);
// The names in a folder, sorted; throws when it cannot be read.
std::vector<std::string> NamesIn(const std::string& folder);
void WriteFile(const std::string& path, const std::string& bytes);
// The key=value lines of a settings file (CR line ends taken off), by key.
std::map<std::string, std::string> IniKeys(const std::string& path);
// Writes a script at `wrapper` that runs `program` with the script's
// arguments as the user nobody, in the supplementary group `gid` where one
// is given, and opens `folder` and
// its settings file to that user (root only).
void WriteRunAsNobody(const std::string& wrapper, const std::string& program,
                      const std::string& folder, std::optional<unsigned> gid = std::nullopt);

// mkfs.fat an image of sizeKiB; fatBits 12, 16 or 32 (0: let mkfs.fat choose).
// serial and label as mkfs.fat -i and -n take them (empty label: none).
void MakeFatImage(const std::string& path, uint64_t sizeKiB, int fatBits, uint32_t serial,
                  const std::string& label);
// mcopy a host file into the image ("::/DIR/NAME").
void McopyInto(const std::string& image, const std::string& hostFile, const std::string& target);
void MmdInto(const std::string& image, const std::string& dir);
// The drive map of the directory current now (the one a ScopedChdir made).
platform::DriveMap CurrentDriveMap();

// "drives/E:" in `dir` as a symbolic link to target.
void LinkDrive(const std::string& dir, char letter, const std::string& target);

}  // namespace testsupport
