#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/block/deviceerror.h"
#include "platform/block/geometry.h"
#include "platform/drivemap.h"
#include "platform/result.h"
#include "platform/sys/uniquefd.h"

namespace platform {

// Read refuses writes; Write also reads, since the file engine updates a volume
// in place through one exclusive open.
enum class VolumeAccess { Read, Write };

// One exclusive open of a drive's volume: O_EXCL on block devices, an exclusive
// flock on image files. Transfers never leave the volume window. The descriptor
// is closed when the object goes; the close of a write open is recorded in the
// drive map's own writes, so that it counts as no medium change. A write open
// of a block device that takes no writes (a locked card) is refused as read-only.
class RawVolume {
  public:
    [[nodiscard]] static Result<std::unique_ptr<RawVolume>, DeviceError> Open(const DriveMap& map,
                                                                              char letter,
                                                                              VolumeAccess access);
    ~RawVolume();
    RawVolume(const RawVolume&) = delete;
    RawVolume& operator=(const RawVolume&) = delete;

    const VolumeWindow& window() const { return m_window; }
    uint64_t size() const { return m_window.length; }
    bool writable() const { return m_access == VolumeAccess::Write; }
    DISK_GEOMETRY Geometry() const;

    // Positional transfers inside the window; a transfer that would cross the
    // end is cut at it. The result is the byte count moved (0 at the end).
    Result<size_t, DeviceError> ReadAt(uint64_t offset, void* buf, size_t len);
    Result<size_t, DeviceError> WriteAt(uint64_t offset, const void* buf, size_t len);

    // Sequential transfers from the current position (Windows' ReadFile and
    // WriteFile on a volume handle); the position starts at 0.
    Result<size_t, DeviceError> Read(void* buf, size_t len);
    Result<size_t, DeviceError> Write(const void* buf, size_t len);

    // Flushes written data to the device.
    Result<void, DeviceError> Flush();
    // A failure of this volume's transfers as its device tells it now (a
    // medium gone, a medium made read-only).
    DeviceError Told(DeviceError e) const { return ToldDeviceError(e, m_device); }
    // Starts writing the window's dirty pages out without waiting, so that a
    // long write overlaps with its source's reads; only Flush tells whether
    // the data is safe.
    void StartWriteback();
    // Drops the window's clean pages from the cache, so that the next reads
    // come from the medium (after a Flush, every page is clean).
    bool DropCache();
    // Tells the kernel that the window is read front to back, so that it reads
    // twice as far ahead of the reads as by default; a hint only.
    void WillReadInOrder();
    // From now on, transfers with a block device in whole blocks from and to
    // page-aligned memory go past the page cache: bytes moved once then make
    // no cache pages of their own (zeroed, filled, written back, dropped).
    // Other transfers, and every one after a transfer the device refused
    // that way, go through the cache as before.
    void PassCache();

  private:
    RawVolume(UniqueFd fd, VolumeWindow window, VolumeAccess access, MEDIA_TYPE media,
              std::shared_ptr<OwnWrites> ownWrites);
    // The transfer may go past the page cache.
    bool PastCache(uint64_t offset, const void* buf, size_t len) const;
    UniqueFd m_fd;
    VolumeWindow m_window;
    VolumeAccess m_access;
    uint64_t m_position = 0;
    MEDIA_TYPE m_media;
    uint64_t m_device = 0;                   // the block device's number (0: an image file)
    UniqueFd m_direct;                       // the same device past the page cache
    uint32_t m_directBlock = 0;              // the alignment its transfers need
    std::shared_ptr<OwnWrites> m_ownWrites;  // told of the close of a write open
};

}  // namespace platform
