#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/drivefiles.h"
#include "platform/exfat/entryset.h"
#include "platform/exfat/fattable.h"
#include "platform/exfat/layout.h"
#include "platform/fat/writeback.h"
#include "platform/result.h"

namespace platform::exfat {

// An entry found by its path, with the directory that holds it.
struct Located {
    Listing listing;
    size_t index = 0;
    const Item& item() const { return listing.items[index]; }
};

// One mounted exFAT volume over a block source (which must outlive it).
// Writes are held per sector (see fat::WriteBack) with the FAT and the
// allocation bitmap as the later tier, so a directory entry is on the device
// before the clusters it named are freed; the volume-dirty flag is set on the
// device before the first held write and put back after the last flush.
class Volume {
  public:
    static Result<std::unique_ptr<Volume>, FileError> Mount(
        BlockSource& source, size_t writeLimit = fat::WriteBack::kDefaultLimit);
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;
    ~Volume();

    const Layout& layout() const { return m_layout; }
    FatTable& fat() { return m_fat; }
    BlockSource& source() { return m_writes; }
    BlockSource& device() { return m_device; }
    bool writesHeld() const { return m_writes.heldBytes() != 0; }
    std::vector<uint8_t>& pieceBuffer() { return m_pieceBuffer; }
    // The live allocation bitmap's first byte on the volume and its length.
    uint64_t bitmapOffset() const { return m_bitmapOffset; }
    uint64_t bitmapBytes() const { return m_bitmapBytes; }

    Allocation Root() const;
    Result<Listing, FileError> ReadDirectory(const Allocation& dir);
    // The folder at the end of the path; a folder that is one of its own
    // ancestors is refused (Damaged), so a walk down the tree always ends.
    Result<Allocation, FileError> OpenFolder(const std::vector<std::string>& path);
    Result<Located, FileError> Find(const std::vector<std::string>& path);

    // Before the first write of a change: marks the volume dirty on the device.
    // Refuses entries that lie among the FAT and the bitmap (a damaged card),
    // which the later tier would write out of order.
    Result<void, FileError> BeginChange(uint64_t firstByte, uint64_t endByte);
    // Writes out what is held, flushes, and clears the dirty mark.
    Result<void, FileError> Flush();

  private:
    Volume(BlockSource& source, const Layout& layout, const fat::Layout& tiers,
           const BitmapSlot& bitmap, size_t writeLimit);
    // The entry of the folder called `name`.
    Result<Located, FileError> Child(const Allocation& dir, const std::string& name);

    BlockSource& m_device;
    Layout m_layout;
    fat::Layout m_tiers;  // the FAT up to the end of the bitmap, as the later tier
    fat::WriteBack m_writes;
    FatTable m_fat;
    uint64_t m_bitmapOffset = 0;
    uint64_t m_bitmapBytes = 0;
    bool m_dirty = false;
    std::vector<uint8_t> m_pieceBuffer;
};

}  // namespace platform::exfat
