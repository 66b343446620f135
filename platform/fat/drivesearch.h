#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/fat/directory.h"
#include "platform/fat/drivepath.h"
#include "platform/fat/fatvolume.h"

namespace platform {

// The reportable entries of one folder, taken when the search started, and
// where the folder's slots lie. A search made in an open session remembers it
// (weakly, so a closed session is never mistaken for a new one), and the
// entry it reported last can be copied or deleted without looking its path
// up again.
class DriveSearch {
  public:
    DriveSearch(fat::DirImage folder, std::vector<fat::DirItem> items,
                std::weak_ptr<const void> session)
        : m_folder(std::move(folder)), m_items(std::move(items)), m_session(std::move(session)) {}
    bool Next(FindData& found);
    // The entry reported last, when the search was made in `session`, still open.
    const fat::DirItem* Current(const std::shared_ptr<const void>& session) const;
    // The slots of the folder as the search read them.
    const fat::DirImage& folder() const { return m_folder; }

  private:
    fat::DirImage m_folder;
    std::vector<fat::DirItem> m_items;
    std::weak_ptr<const void> m_session;
    size_t m_next = 0;
};

// The search of a folder of a mounted volume; empty when it cannot be read or
// holds no entry. The entries left out for their names are counted in unsafeNames.
SearchHandle SearchFolder(fat::FatVolume& volume, const fat::DrivePath& folder, FindData& found,
                          std::weak_ptr<const void> session, size_t* unsafeNames = nullptr);

}  // namespace platform
