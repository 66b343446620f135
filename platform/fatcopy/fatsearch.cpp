/*
 * Lists a folder once and then serves its entries from memory. SearchFolder reads and sifts the
 * listing through ListFolder, takes the first entry at once and hands back the search, whose Next
 * gives the rest in listing order. The search owns the items and the folder's slots, so stepping
 * through it reads nothing more from the volume.
 */
#include "platform/fatcopy/fatsearch.h"

#include <algorithm>

#include "platform/fatdir/fattime.h"

namespace platform::fat {
namespace {

// FAT attribute bits have the same values as these Windows flags, so a mask is enough; other bits,
// such as the volume label's, are dropped.
constexpr uint32_t kReportedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                         FILE_ATTRIBUTE_ARCHIVE;

FindData ToFindData(const DirItem& item, const DirImage& folder) {
    FindData d;
    d.name = item.name;
    d.attributes = item.attributes & kReportedAttributes;
    d.size = item.isDirectory() ? 0 : item.size;
    d.lastWriteTime = FatStampToEpoch(item.writeDate, item.writeTime);
    d.firstCluster = item.firstCluster;
    d.entryOffset = folder.SlotOffset(item.shortSlot);
    return d;
}

Result<DirListing, FileError> ReadFolder(FatVolume& volume, const std::vector<std::string>& parts) {
    auto dir = ZLV_TRY(volume.OpenFolder(parts));
    return volume.ReadDirectory(dir);
}

// Every reportable entry of the folder; none when it cannot be read.
std::unique_ptr<FatSearch> ListFolder(FatVolume& volume, const std::vector<std::string>& parts,
                                      std::weak_ptr<const void> session, size_t* unsafeNames) {
    DirImage slots;
    std::vector<DirItem> items;
    if (auto listing = ReadFolder(volume, parts)) {
        // Sifted in place: a big folder's items are never held twice.
        items = std::move(listing->items);
        // Counts as it sifts, which works because remove_if calls it exactly once per item. Unsafe
        // dot entries are removed without being counted.
        auto unsafe = [unsafeNames](const DirItem& item) {
            if (!item.safe && !item.dot && unsafeNames != nullptr) ++*unsafeNames;
            return !item.safe;
        };
        items.erase(std::remove_if(items.begin(), items.end(), unsafe), items.end());
        slots = std::move(listing->image);
    }
    return std::make_unique<FatSearch>(std::move(slots), std::move(items), std::move(session));
}

}  // namespace

bool FatSearch::Next(FindData& found) {
    // At the end `found` is left untouched and m_next stays put, so Last() still gives the final
    // entry.
    if (m_next >= m_items.size()) return false;
    found = ToFindData(m_items[m_next++], m_folder);
    return true;
}

SearchHandle SearchFolder(FatVolume& volume, const std::vector<std::string>& parts, FindData& found,
                          std::weak_ptr<const void> session, size_t* unsafeNames) {
    SearchHandle search = ListFolder(volume, parts, std::move(session), unsafeNames);
    // An unreadable folder arrives here as a search without items, so it gets the same empty
    // handle as an empty folder.
    if (!search->Next(found)) return SearchHandle();
    return search;
}

}  // namespace platform::fat
