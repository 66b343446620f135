#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/fatdir/directory.h"
#include "platform/fatdir/fatvolume.h"

namespace platform::fat {

// The reportable entries of one folder as the FAT engine read them, and where
// the folder's slots lie.
class FatSearch : public DriveSearch {
  public:
    FatSearch(DirImage folder, std::vector<DirItem> items, std::weak_ptr<const void> session)
        : DriveSearch(std::move(session)), m_folder(std::move(folder)), m_items(std::move(items)) {}
    bool Next(FindData& found) override;
    // The entry reported last (none before the first).
    const DirItem* Last() const { return m_next == 0 ? nullptr : &m_items[m_next - 1]; }
    // The slots of the folder as the search read them.
    const DirImage& folder() const { return m_folder; }

  private:
    DirImage m_folder;
    std::vector<DirItem> m_items;
    size_t m_next = 0;
};

// The search of the folder at the names below the root; empty when it cannot
// be read or holds no entry. The entries left out for their names are
// counted in unsafeNames.
SearchHandle SearchFolder(FatVolume& volume, const std::vector<std::string>& parts, FindData& found,
                          std::weak_ptr<const void> session, size_t* unsafeNames);

}  // namespace platform::fat
