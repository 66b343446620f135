/*
 * Mounts an exFAT volume and gives access to its folders, its FAT and its held writes. Mount reads
 * the layout and looks for the bitmap straight on the source, since the write tiers can't be laid
 * out until the bitmap's place is known. From then on directory reads go through m_writes and so
 * see writes still held, while the dirty mark goes straight to m_device. A change calls
 * BeginChange before its first write and ends with Flush.
 */
#include "platform/exfat/volume.h"

#include <algorithm>
#include <tuple>

#include "platform/fatdir/names.h"

namespace platform::exfat {
namespace {

// The root has no directory entry to give its length, so its FAT chain is followed up to this
// bound instead.
constexpr uint64_t kRootBound = kMaxDirectoryBytes;

// The live bitmap: one run of clusters, holding a bit for every cluster.
Result<BitmapSlot, FileError> FindBitmap(BlockSource& source, const Layout& layout) {
    FatTable fat(source, layout);
    auto image =
        ReadDirImage(source, fat, layout, Allocation{layout.rootCluster, kRootBound, false});
    if (!image) return image.error();
    const Listing root = ParseDirectory(std::move(*image));
    for (const BitmapSlot& b : root.bitmaps) {
        if (b.second != layout.activeSecond) continue;
        // One bit per cluster, rounded up to bytes: 1001 clusters need 126.
        if (b.data.dataLength < (uint64_t{layout.clusterCount} + 7) / 8) return FileError::NotFat;
        auto chain = ZLV_TRY(ClustersOf(fat, layout, b.data));
        // Bitmap bytes are later addressed as one start offset plus an index, which holds only
        // while the bitmap is a single run.
        if (!chain.intact() || chain.runs.size() != 1) return FileError::NotFat;
        return b;
    }
    return FileError::NotFat;
}

// WriteBack's tiers: everything from the FAT to the end of the bitmap is
// written after the rest.
fat::Layout TiersFor(const Layout& l, const BitmapSlot& bitmap) {
    fat::Layout t;
    t.bytesPerSector = l.bytesPerSector;
    t.clusterBytes = l.clusterBytes;
    t.fatCount = 1;
    t.fatOffset = l.fatOffset;
    const uint64_t end = l.ClusterOffset(bitmap.data.firstCluster) + bitmap.data.dataLength;
    t.fatBytes = std::max(end, l.fatOffset + l.fatBytes) - l.fatOffset;
    return t;
}

}  // namespace

// m_writes is built from m_tiers, and m_fat from m_writes and m_layout, so the order in which the
// members are declared matters.
Volume::Volume(BlockSource& source, const Layout& layout, const fat::Layout& tiers,
               const BitmapSlot& bitmap, size_t writeLimit)
    : m_device(source),
      m_layout(layout),
      m_tiers(tiers),
      m_writes(source, m_tiers, writeLimit),
      m_fat(m_writes, m_layout),
      m_bitmapOffset(layout.ClusterOffset(bitmap.data.firstCluster)),
      m_bitmapBytes((uint64_t{layout.clusterCount} + 7) / 8) {}

// Let go unflushed, the writes still go out and the dirty mark is put back.
Volume::~Volume() {
    if (m_dirty || writesHeld()) std::ignore = Flush();
}

Result<std::unique_ptr<Volume>, FileError> Volume::Mount(BlockSource& source, size_t writeLimit) {
    auto layout = ZLV_TRY(ReadLayout(source));
    auto bitmap = FindBitmap(source, layout);
    if (!bitmap) {
        return bitmap.error() == FileError::DeviceIo ? FileError::DeviceIo : FileError::NotFat;
    }
    return std::unique_ptr<Volume>(
        new Volume(source, layout, TiersFor(layout, *bitmap), *bitmap, writeLimit));
}

Allocation Volume::Root() const {
    return Allocation{m_layout.rootCluster, kRootBound, false};
}

Result<Listing, FileError> Volume::ReadDirectory(const Allocation& dir) {
    auto image = ZLV_TRY(ReadDirImage(m_writes, m_fat, m_layout, dir));
    return ParseDirectory(std::move(image));
}

Result<Located, FileError> Volume::Child(const Allocation& dir, const std::string& name) {
    auto listing = ZLV_TRY(ReadDirectory(dir));
    for (size_t i = 0; i < listing.items.size(); ++i) {
        const Item& it = listing.items[i];
        if (it.safe && fat::SameName(it.name, name)) return Located{std::move(listing), i};
    }
    return FileError::NotFound;
}

Result<Allocation, FileError> Volume::OpenFolder(const std::vector<std::string>& path) {
    std::vector<uint32_t> above{m_layout.rootCluster};
    Allocation dir = Root();
    for (const std::string& name : path) {
        auto child = ZLV_TRY(Child(dir, name));
        if (!child.item().isDirectory()) return FileError::NotFound;
        dir = child.item().data;
        if (std::find(above.begin(), above.end(), dir.firstCluster) != above.end()) {
            return FileError::Damaged;
        }
        above.push_back(dir.firstCluster);
    }
    return dir;
}

Result<Located, FileError> Volume::Find(const std::vector<std::string>& path) {
    // Also keeps end() - 1 below from stepping before the start of an empty path.
    if (path.empty()) return FileError::NotFound;
    auto parent = ZLV_TRY(OpenFolder({path.begin(), path.end() - 1}));
    return Child(parent, path.back());
}

Result<void, FileError> Volume::BeginChange(uint64_t firstByte, uint64_t endByte) {
    // Both ranges are half-open. With a tier of bytes 1000 to 5000, an entry at 4992 to 5024
    // overlaps and is refused, while one at 5000 to 5032 passes.
    if (endByte > m_tiers.fatOffset && firstByte < m_tiers.fatOffset + m_tiers.fatBytes) {
        return FileError::Damaged;
    }
    if (!m_device.writable()) return FileError::DeviceReadOnly;
    if (m_dirty) return {};
    ZLV_TRY(SetDirty(m_device, m_layout, true));
    m_dirty = true;
    return {};
}

Result<void, FileError> Volume::Flush() {
    // The mark is cleared only once the held writes are out. After a failure m_dirty stays set, so
    // the next Flush tries again.
    ZLV_TRY(platform::FlushFully(m_writes));
    if (!m_dirty) return {};
    ZLV_TRY(SetDirty(m_device, m_layout, false));
    m_dirty = false;
    return {};
}

}  // namespace platform::exfat
