#include <vector>

#include "platform/drivefiles.h"
#include "platform/fat/drivepath.h"
#include "platform/fat/fattime.h"
#include "platform/fat/mounteddrive.h"

namespace platform {

// The entries of one folder, taken when the search started.
class DriveSearch {
  public:
    explicit DriveSearch(std::vector<FindData> entries) : m_entries(std::move(entries)) {}
    bool Next(FindData& found) {
        if (m_next >= m_entries.size()) return false;
        found = m_entries[m_next++];
        return true;
    }

  private:
    std::vector<FindData> m_entries;
    size_t m_next = 0;
};

void DriveSearchDeleter::operator()(DriveSearch* s) const {
    delete s;
}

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

// Every reportable entry of the folder; the volume is closed again on return.
std::vector<FindData> ListFolder(const fat::DrivePath& folder) {
    std::vector<FindData> entries;
    auto drive = fat::MountedDrive::Open(folder.letter, VolumeAccess::Read);
    if (!drive) return entries;
    fat::FatVolume& volume = (*drive)->volume();
    auto dir = volume.OpenFolder(folder.parts);
    if (!dir) return entries;
    auto listing = volume.ReadDirectory(*dir);
    if (!listing) return entries;
    for (const fat::DirItem& item : listing->items) {
        if (item.safe) entries.push_back(ToFindData(item));
    }
    return entries;
}

}  // namespace

SearchHandle FindFirstFileA(const std::string& pattern, FindData& found) {
    auto folder = fat::ParseSearchPattern(pattern);
    if (!folder) return SearchHandle();
    SearchHandle search(new DriveSearch(ListFolder(*folder)));
    if (!search->Next(found)) return SearchHandle();
    return search;
}

bool FindNextFileA(const SearchHandle& search, FindData& found) {
    return search && search->Next(found);
}

void FindClose(SearchHandle& search) {
    search.reset();
}

}  // namespace platform
