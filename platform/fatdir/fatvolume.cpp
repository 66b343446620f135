/*
 * Mounts a volume from its boot sector and finds folders on it by path. The layout parsed at mount
 * steers every later read, and directories are read through the write-back layer and the FAT table
 * rather than from the source directly. OpenFolder goes down from the root, listing one folder per
 * path part.
 */
#include "platform/fatdir/fatvolume.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/fatdir/names.h"

namespace platform::fat {

// Initialisation follows declaration order: m_writes and m_fat refer to the member m_layout, and
// m_fat works through m_writes, so the three fields must stay in that order.
FatVolume::FatVolume(BlockSource& source, const Layout& layout, size_t writeLimit)
    : m_layout(layout), m_writes(source, m_layout, writeLimit), m_fat(m_writes, m_layout) {}

// Let go unflushed, the writes still reach the page cache, as they did when
// every one went straight through; only a Flush says they are safe.
FatVolume::~FatVolume() {
    std::ignore = m_writes.WriteOut();
}

Result<std::unique_ptr<FatVolume>, FileError> FatVolume::Mount(BlockSource& source,
                                                               size_t writeLimit) {
    BootSector boot;
    // A failed read is reported as NotFat too, just like a boot sector that is no FAT one.
    if (!ReadExact(source, 0, &boot, sizeof boot)) return FileError::NotFat;
    auto layout = ZLV_TRY(ParseBootSector(boot));
    return std::unique_ptr<FatVolume>(new FatVolume(source, layout, writeLimit));
}

DirRef FatVolume::Root() const {
    // Cluster 0 stands for the fixed root area, which has no cluster of its own.
    return DirRef{m_layout.type == FatType::Fat32 ? m_layout.rootCluster : 0};
}

DirRef FatVolume::FolderOf(const DirItem& item) const {
    return item.firstCluster == 0 ? Root() : DirRef{item.firstCluster};
}

Result<DirListing, FileError> FatVolume::ReadDirectory(DirRef dir) {
    auto image = ZLV_TRY(ReadDirImage(m_writes, m_fat, m_layout, dir));
    return ParseDirectory(std::move(image), m_layout.type, m_decode);
}

std::optional<size_t> FatVolume::Lookup(const DirListing& listing, const std::string& name) {
    for (size_t i = 0; i < listing.items.size(); ++i) {
        const DirItem& it = listing.items[i];
        // An entry with an unsafe name cannot be reached by path, even if only one of its two
        // names is unsafe.
        if (it.safe && !it.dot && (SameName(it.name, name) || SameName(it.shortName, name))) {
            return i;
        }
    }
    return std::nullopt;
}

Result<DirRef, FileError> FatVolume::OpenFolder(const std::vector<std::string>& path) {
    std::vector<DirRef> ancestors{Root()};
    for (const std::string& name : path) {
        auto listing = ZLV_TRY(ReadDirectory(ancestors.back()));
        auto at = Lookup(listing, name);
        if (!at || !listing.items[*at].isDirectory()) return FileError::NotFound;
        DirRef next = FolderOf(listing.items[*at]);
        // For path a/b, if b's entry names the first cluster of a or of the root, the folder tree
        // loops.
        if (std::find(ancestors.begin(), ancestors.end(), next) != ancestors.end()) {
            return FileError::Damaged;
        }
        ancestors.push_back(next);
    }
    return ancestors.back();
}

}  // namespace platform::fat
