/*
 * Lists a folder of a FAT volume in the manner of the Windows find calls. ListFolder reads the
 * whole folder at once and drops entries with unsafe names, and FatSearch then hands out the rest
 * one by one. The search also keeps the folder's slots and a weak reference to its session, by
 * which a session can later act on the entry reported last. Such a search can still be stepped
 * through after the session has closed.
 */
#include "platform/fat/drivesearch.h"

#include <algorithm>

#include "platform/drivesession.h"
#include "platform/fat/fattime.h"

namespace platform {
namespace {

// Masks out the other bits of a FAT attribute byte, such as the volume label bit. Those kept have
// the same values in FAT and in Windows.
constexpr uint32_t kReportedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                         FILE_ATTRIBUTE_ARCHIVE;

FindData ToFindData(const fat::DirItem& item, const fat::DirImage& folder) {
    FindData d;
    d.name = item.name;
    d.attributes = item.attributes & kReportedAttributes;
    d.size = item.isDirectory() ? 0 : item.size;
    d.lastWriteTime = fat::FatStampToEpoch(item.writeDate, item.writeTime);
    d.firstCluster = item.firstCluster;
    // The offset of the short entry identifies the file: DriveSession uses the same value when it
    // claims clusters.
    d.entryOffset = folder.SlotOffset(item.shortSlot);
    return d;
}

Result<fat::DirListing, FileError> ReadFolder(fat::FatVolume& volume,
                                              const fat::DrivePath& folder) {
    auto dir = ZLV_TRY(volume.OpenFolder(folder.parts));
    return volume.ReadDirectory(dir);
}

// Every reportable entry of the folder; none when it cannot be read.
std::unique_ptr<FatSearch> ListFolder(fat::FatVolume& volume, const fat::DrivePath& folder,
                                      std::weak_ptr<const void> session, size_t* unsafeNames) {
    fat::DirImage slots;
    std::vector<fat::DirItem> items;
    // On failure both lists stay empty, so the caller gets a search without entries, not an error.
    if (auto listing = ReadFolder(volume, folder)) {
        // Sifted in place: a big folder's items are never held twice.
        items = std::move(listing->items);
        auto unsafe = [unsafeNames](const fat::DirItem& item) {
            // An unsafe dot entry is left out as well, but not counted, since it is no file the
            // user would miss.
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
    if (m_next >= m_items.size()) return false;
    // m_next moves past the entry as it is reported, which is why Current looks at m_next - 1. At
    // the end it stays put, so Current still gives the last entry.
    found = ToFindData(m_items[m_next++], m_folder);
    return true;
}

const fat::DirItem* FatSearch::Current(const std::shared_ptr<const void>& session) const {
    // Null before the first Next, or for a search of another session. The pointer is into m_items
    // and lives only as long as the search.
    if (m_next == 0 || !MadeIn(session)) return nullptr;
    return &m_items[m_next - 1];
}

void DriveSearchDeleter::operator()(DriveSearch* s) const {
    delete s;
}

SearchHandle SearchFolder(fat::FatVolume& volume, const fat::DrivePath& folder, FindData& found,
                          std::weak_ptr<const void> session, size_t* unsafeNames) {
    SearchHandle search(ListFolder(volume, folder, std::move(session), unsafeNames).release());
    // An empty folder and an unreadable one both end in an empty handle, but unsafeNames has been
    // counted by then.
    if (!search->Next(found)) return SearchHandle();
    return search;
}

SearchHandle FindFirstFileA(const DriveMap& map, const std::string& pattern, FindData& found) {
    auto folder = fat::ParseSearchPattern(pattern);
    if (!folder) return SearchHandle();
    auto session = DriveSession::Open(map, folder->letter, VolumeAccess::Read);
    if (!session) return SearchHandle();
    // The session closes on return: its entries can no longer be copied by it.
    return (*session)->FindFirst(pattern, found);
}

bool FindNextFileA(const SearchHandle& search, FindData& found) {
    // An empty handle simply has no next entry, so a failed first call needs no check here.
    return search && search->Next(found);
}

void FindClose(SearchHandle& search) {
    // Leaves the handle empty, so closing it twice does no harm.
    search.reset();
}

}  // namespace platform
