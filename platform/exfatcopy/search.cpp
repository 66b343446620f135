/*
 * Turns a parsed folder listing into a search that reports one entry per call. SearchListing drops
 * the entries with unsafe names, builds the search and at once asks Next for the first result, so
 * found is already filled when a search is returned. The search keeps the folder's image, from
 * which an entry's offset on the volume is worked out.
 */
#include "platform/exfatcopy/search.h"

#include <algorithm>

#include "platform/exfat/exfattime.h"

namespace platform::exfat {
namespace {

constexpr uint32_t kReportedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                         FILE_ATTRIBUTE_ARCHIVE;

}  // namespace

FindData ToFindData(const Item& item, const DirImage& folder) {
    FindData d;
    d.name = item.name;
    d.attributes = item.attributes & kReportedAttributes;
    // A directory's data length measures its own entries, not a file's content.
    d.size = item.isDirectory() ? 0 : item.data.dataLength;
    d.lastWriteTime = StampToEpoch(item.modifyStamp, item.modify10ms, item.modifyUtcOffset);
    d.firstCluster = item.data.firstCluster;
    d.entryOffset = folder.SlotOffset(item.firstSlot);
    return d;
}

bool ExfatSearch::Next(FindData& found) {
    m_lastWasDot = m_dots > 0;
    if (m_lastWasDot) {
        found = FindData{};
        // m_dots goes 2, 1, 0: at 2 the name is ".", at 1 it is "..".
        found.name = m_dots-- == 2 ? "." : "..";
        found.attributes = FILE_ATTRIBUTE_DIRECTORY;
        return true;
    }
    if (m_next >= m_items.size()) return false;
    found = ToFindData(m_items[m_next++], m_folder);
    return true;
}

SearchHandle SearchListing(Listing listing, bool subfolder, FindData& found,
                           std::weak_ptr<const void> session, size_t* unsafeNames) {
    std::vector<Item> items = std::move(listing.items);
    auto unsafe = [unsafeNames](const Item& item) {
        if (!item.safe && unsafeNames != nullptr) ++*unsafeNames;
        return !item.safe;
    };
    // remove_if calls the predicate once per entry, so none is counted twice.
    items.erase(std::remove_if(items.begin(), items.end(), unsafe), items.end());
    SearchHandle search(
        new ExfatSearch(std::move(listing.image), std::move(items), subfolder, std::move(session)));
    // A subfolder without entries still gives a search, as its "." is a result.
    if (!search->Next(found)) return SearchHandle();
    return search;
}

}  // namespace platform::exfat
