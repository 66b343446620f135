#include "platform/fat/drivesearch.h"

#include "platform/fat/fattime.h"
#include "platform/fat/mounteddrive.h"

namespace platform {
namespace {

constexpr uint32_t kReportedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                         FILE_ATTRIBUTE_ARCHIVE;

FindData ToFindData(const fat::DirItem& item) {
    FindData d;
    d.name = item.name;
    d.attributes = item.attributes & kReportedAttributes;
    d.size = item.isDirectory() ? 0 : item.size;
    d.lastWriteTime = fat::FatStampToEpoch(item.writeDate, item.writeTime);
    return d;
}

// Every reportable entry of the folder.
std::vector<fat::DirItem> ListFolder(fat::FatVolume& volume, const fat::DrivePath& folder) {
    std::vector<fat::DirItem> items;
    auto dir = volume.OpenFolder(folder.parts);
    if (!dir) return items;
    auto listing = volume.ReadDirectory(*dir);
    if (!listing) return items;
    for (fat::DirItem& item : listing->items) {
        if (item.safe) items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

bool DriveSearch::Next(FindData& found) {
    if (m_next >= m_items.size()) return false;
    found = ToFindData(m_items[m_next++]);
    return true;
}

const fat::DirItem* DriveSearch::Current(const std::shared_ptr<const void>& session) const {
    if (m_next == 0 || !session || m_session.lock() != session) return nullptr;
    return &m_items[m_next - 1];
}

void DriveSearchDeleter::operator()(DriveSearch* s) const {
    delete s;
}

SearchHandle SearchFolder(fat::FatVolume& volume, const fat::DrivePath& folder, FindData& found,
                          std::weak_ptr<const void> session) {
    SearchHandle search(new DriveSearch(ListFolder(volume, folder), std::move(session)));
    if (!search->Next(found)) return SearchHandle();
    return search;
}

SearchHandle FindFirstFileA(const std::string& pattern, FindData& found) {
    auto folder = fat::ParseSearchPattern(pattern);
    if (!folder) return SearchHandle();
    auto drive = fat::MountedDrive::Open(folder->letter, VolumeAccess::Read);
    if (!drive) return SearchHandle();
    // The volume is closed again on return: this search remembers no volume.
    return SearchFolder((*drive)->volume(), *folder, found, {});
}

bool FindNextFileA(const SearchHandle& search, FindData& found) {
    return search && search->Next(found);
}

void FindClose(SearchHandle& search) {
    search.reset();
}

}  // namespace platform
