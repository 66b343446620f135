#pragma once

#include <string>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/fat/directory.h"
#include "platform/fat/drivepath.h"
#include "platform/fat/fatvolume.h"

namespace platform {

// The reportable entries of one folder, taken when the search started. A
// search made on an open volume remembers it, so the entry it reported last
// can be copied without looking its path up again.
class DriveSearch {
  public:
    DriveSearch(std::vector<fat::DirItem> items, const fat::FatVolume* volume)
        : m_items(std::move(items)), m_volume(volume) {}
    bool Next(FindData& found);
    // The entry reported last, when the search was made on `volume`.
    const fat::DirItem* Current(const fat::FatVolume& volume) const;

  private:
    std::vector<fat::DirItem> m_items;
    const fat::FatVolume* m_volume;
    size_t m_next = 0;
};

// The search of a folder of a mounted volume; empty when it cannot be read or
// holds no entry. `remember` ties the search to the volume (see Current).
SearchHandle SearchFolder(fat::FatVolume& volume, const fat::DrivePath& folder, FindData& found,
                          bool remember);

}  // namespace platform
