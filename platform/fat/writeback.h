#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/blocksource.h"
#include "platform/fat/layout.h"

namespace platform::fat {

// The engine's writes held as whole sectors and written out together, so
// that a pass of many small changes (a byte of a directory slot, an entry of
// the FAT, FSInfo) writes each sector once, adjacent sectors in one transfer.
// Reads see what is held. The write-out keeps the engine's safe order on the
// medium: every sector outside the FATs and FSInfo first (directory entries,
// a zeroed cluster), then a device flush, then the FATs and FSInfo, so that a
// power cut can leave lost clusters but never a name over freed space. What
// is held is written out when it grows past `limit` bytes and at Flush; a
// failed write-out is kept as the answer to every later write and flush.
class WriteBack : public BlockSource {
  public:
    static constexpr size_t kDefaultLimit = size_t{1} << 20;
    WriteBack(BlockSource& inner, const Layout& layout, size_t limit = kDefaultLimit);
    WriteBack(const WriteBack&) = delete;
    WriteBack& operator=(const WriteBack&) = delete;

    uint64_t size() const override { return m_inner.size(); }
    bool writable() const override { return m_inner.writable(); }
    Result<size_t, DeviceError> ReadAt(uint64_t offset, void* buf, size_t len) override;
    Result<size_t, DeviceError> WriteAt(uint64_t offset, const void* buf, size_t len) override;
    // Writes out what is held, then flushes the device.
    Result<void, DeviceError> Flush() override;
    DeviceError Told(DeviceError e) const override { return m_inner.Told(e); }
    void ReadsInOrder() override { m_inner.ReadsInOrder(); }

    // Writes out what is held without the final device flush.
    Result<void, DeviceError> WriteOut();
    size_t heldBytes() const { return m_held.size() * m_sectorBytes; }

  private:
    using Sectors = std::map<uint64_t, std::unique_ptr<uint8_t[]>>;  // by sector number
    bool Held(uint64_t first, uint64_t last) const;
    Result<uint8_t*, DeviceError> SectorFor(uint64_t sector, bool whole);
    bool LaterTier(uint64_t sector) const;
    Result<void, DeviceError> WriteTier(bool later);
    Result<void, DeviceError> WriteRun(Sectors::const_iterator from, Sectors::const_iterator to);

    BlockSource& m_inner;
    const uint64_t m_sectorBytes;
    const uint64_t m_fatsFirst, m_fatsEnd;  // sector numbers of the FATs
    const std::optional<uint64_t> m_fsInfo;
    const size_t m_limit;
    Sectors m_held;
    std::optional<DeviceError> m_failed;
};

}  // namespace platform::fat
