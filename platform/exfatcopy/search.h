#pragma once

#include <memory>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/exfat/entryset.h"

namespace platform::exfat {

// The reportable entries of one folder as the exFAT engine read them, and
// where the folder's entries lie.
class ExfatSearch : public DriveSearch {
  public:
    // A subfolder's search reports "." and ".." first, as Windows does.
    ExfatSearch(DirImage folder, std::vector<Item> items, bool subfolder,
                std::weak_ptr<const void> session)
        : DriveSearch(std::move(session)),
          m_folder(std::move(folder)),
          m_items(std::move(items)),
          m_dots(subfolder ? 2 : 0) {}
    bool Next(FindData& found) override;
    // The entry reported last (none before the first, nor for "." and "..").
    const Item* Last() const {
        return m_next == 0 || m_lastWasDot ? nullptr : &m_items[m_next - 1];
    }
    const DirImage& folder() const { return m_folder; }

  private:
    DirImage m_folder;
    std::vector<Item> m_items;
    size_t m_dots = 0;  // dot entries still to report
    size_t m_next = 0;  // items reported
    bool m_lastWasDot = false;
};

// What a search reports of an entry.
FindData ToFindData(const Item& item, const DirImage& folder);

// A search over a folder's listing: empty when it holds no reportable entry.
// Entries left out for their names are counted in unsafeNames.
SearchHandle SearchListing(Listing listing, bool subfolder, FindData& found,
                           std::weak_ptr<const void> session, size_t* unsafeNames);

}  // namespace platform::exfat
