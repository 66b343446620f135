#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/removabledisks.h"
#include "platform/drivemap.h"

namespace platform {

// Gives each removable disk that no drive map entry leads to a letter of its
// own, the first free one from D: up, as a symbolic link in the map. Which
// letter went to which disk (by its identity) is kept in a file beside the
// settings file, so that a disk gets its letter back when it returns. An
// entry is ours only while it is the very link we made: one that the user
// made, edited or pinned is never touched, and a disk that the user's own
// entry leads to loses the letter we gave it.
class AutoLetters {
  public:
    static constexpr const char* kFileName = "ZVL12.letters";

    AutoLetters(DriveMap map, std::string file, DiskScanOptions options);

    // False when the file of letters given is too large to be ours: no
    // letter may then be given, as none could be kept.
    bool usable() const { return m_usable; }

    // Looks at the disks and the map again.
    void Update();
    // The same for disks already found.
    void Assign(const std::vector<RemovableDisk>& disks);

  private:
    struct Given {
        std::string identity;
        std::string target;
    };

    void Load();
    void Save();
    bool IsOurs(char letter) const;
    bool LeadsTo(char letter, const RemovableDisk& disk) const;
    void DropStale(const std::vector<RemovableDisk>& disks);
    void Place(const RemovableDisk& disk);
    std::optional<char> GivenLetter(const std::string& identity) const;
    std::optional<char> FreeLetter() const;
    void Link(char letter, const RemovableDisk& disk, bool replaceOurs);
    void Unlink(char letter);

    DriveMap m_map;
    std::string m_file;
    DiskScanOptions m_options;
    std::map<char, Given> m_given;
    bool m_changed = false;
    bool m_usable = true;
};

}  // namespace platform
