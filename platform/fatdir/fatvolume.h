#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/blocksource.h"
#include "platform/drivefiles.h"
#include "platform/fat/fattable.h"
#include "platform/fat/layout.h"
#include "platform/fat/writeback.h"
#include "platform/fatdir/directory.h"
#include "platform/result.h"
#include "platform/text/codepage.h"

namespace platform::fat {

// One mounted FAT volume over a block source (which must outlive it).
class FatVolume {
  public:
    // Writes are held up to writeLimit bytes (see WriteBack).
    static Result<std::unique_ptr<FatVolume>, FileError> Mount(
        BlockSource& source, size_t writeLimit = WriteBack::kDefaultLimit);
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;
    ~FatVolume();

    const Layout& layout() const { return m_layout; }
    FatTable& fat() { return m_fat; }
    // The volume's bytes with the engine's writes held back (see WriteBack);
    // its Flush writes them out and flushes the device.
    BlockSource& source() { return m_writes; }
    bool writesHeld() const { return m_writes.heldBytes() != 0; }
    // Where file data is read to, kept for the mount so that a walk copying
    // many files does not map and fault in a fresh buffer for each.
    std::vector<uint8_t>& pieceBuffer() { return m_pieceBuffer; }

    DirRef Root() const;
    // The folder an entry's first cluster names (0 names the root).
    DirRef FolderOf(const DirItem& item) const;
    Result<DirListing, FileError> ReadDirectory(DirRef dir);
    // The folder at the end of the path; a folder that is one of its own
    // ancestors is refused (Damaged), so a walk down the tree always ends.
    Result<DirRef, FileError> OpenFolder(const std::vector<std::string>& path);

  private:
    FatVolume(BlockSource& source, const Layout& layout, size_t writeLimit);
    // Index of the reportable entry called `name`, if any.
    static std::optional<size_t> Lookup(const DirListing& listing, const std::string& name);

    Layout m_layout;
    WriteBack m_writes;
    FatTable m_fat;
    std::vector<uint8_t> m_pieceBuffer;
    Cp932Decoder m_decode;  // short names, one converter for the mount
};

}  // namespace platform::fat
