#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/drivesearch.h"
#include "platform/fat/directory.h"
#include "platform/fat/drivepath.h"
#include "platform/fat/fatvolume.h"

namespace platform {

// The reportable entries of one folder as the FAT engine read them, and where
// the folder's slots lie.
class FatSearch : public DriveSearch {
  public:
    FatSearch(fat::DirImage folder, std::vector<fat::DirItem> items,
              std::weak_ptr<const void> session)
        : DriveSearch(std::move(session)), m_folder(std::move(folder)), m_items(std::move(items)) {}
    bool Next(FindData& found) override;
    // The entry reported last, when the search was made in `session`, still open.
    const fat::DirItem* Current(const std::shared_ptr<const void>& session) const;
    // The slots of the folder as the search read them.
    const fat::DirImage& folder() const { return m_folder; }

  private:
    fat::DirImage m_folder;
    std::vector<fat::DirItem> m_items;
    size_t m_next = 0;
};

// The search of a folder of a mounted volume; empty when it cannot be read or
// holds no entry. The entries left out for their names are counted in unsafeNames.
SearchHandle SearchFolder(fat::FatVolume& volume, const fat::DrivePath& folder, FindData& found,
                          std::weak_ptr<const void> session, size_t* unsafeNames = nullptr);

}  // namespace platform
