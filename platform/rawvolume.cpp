#include "platform/rawvolume.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/block/mountpoints.h"
#include "platform/block/sysfs.h"
#include "platform/host/hostfs.h"
#include "platform/udisks/udisksopen.h"

namespace platform {
namespace {

constexpr uintptr_t kPageBytes = 4096;

int OpenFlags(VolumeAccess access, bool exclusive) {
    int flags = O_CLOEXEC | (access == VolumeAccess::Read ? O_RDONLY : O_RDWR);
    // On a block device O_EXCL without O_CREAT refuses while it is mounted or held.
    if (exclusive) flags |= O_EXCL;
    return flags;
}

// A volume that a file system has mounted (the kernel's or FUSE's) is never
// written under it; it is read through a shared open once that file system
// has put what it holds on the device. The devices are those that show the
// volume's bytes: its own, or the loop devices over an image file. The error
// when it cannot be opened as asked.
std::optional<DeviceError> PrepareMounted(const std::vector<uint64_t>& devices, VolumeAccess access,
                                          bool& mounted) {
    mounted = false;
    for (const uint64_t device : devices) {
        const std::vector<std::string> points = MountPointsOf(device);
        // O_EXCL keeps out only those that asked for it too: a daemon or a disk
        // tool with the device open would be written behind.
        if (points.empty()) {
            if (access == VolumeAccess::Write && !LastingHoldersOf(device).empty()) {
                return DeviceError::Busy;
            }
            continue;
        }
        mounted = true;
        if (access == VolumeAccess::Write) return DeviceError::Busy;
        for (const std::string& point : points) {
            if (!SyncFileSystem(point)) return DeviceError::Io;
        }
    }
    return std::nullopt;
}

bool SysfsFlag(const std::string& path) {
    std::ifstream in(path);
    int value = 0;
    return static_cast<bool>(in >> value) && value != 0;
}

// A card reader or stick says so in sysfs, on its disk.
MEDIA_TYPE MediaOf(int fd, bool blockDevice) {
    struct stat st {};
    if (!blockDevice || fstat(fd, &st) != 0) return RemovableMedia;
    return SysfsFlag(SysfsDiskPath(st.st_rdev) + "/removable") ? RemovableMedia : FixedMedia;
}

// The kernel opens a read-only block device for writing and refuses each write.
bool IsReadOnlyDevice(int fd) {
    int readOnly = 0;
    return ioctl(fd, BLKROGET, &readOnly) == 0 && readOnly != 0;
}

}  // namespace

Result<std::unique_ptr<RawVolume>, DeviceError> RawVolume::Open(const DriveMap& map, char letter,
                                                                VolumeAccess access) {
    auto window = ZLV_TRY(map.Resolve(letter));
    bool mounted = false;
    if (std::optional<DeviceError> refused =
            PrepareMounted(map.VolumeDevices(letter), access, mounted)) {
        return *refused;
    }
    const bool exclusive = window.isBlockDevice && !mounted;
    Result<UniqueFd, int> opened = OpenDeviceNode(window.path, OpenFlags(access, exclusive));
    if (!opened) return DeviceErrorFromErrno(opened.error());
    UniqueFd fd = std::move(opened.value());
    // Images have no O_EXCL; an exclusive lock stands in for share mode 0.
    if (!window.isBlockDevice && flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return DeviceErrorFromErrno(errno);
    }
    if (access == VolumeAccess::Write && window.isBlockDevice && IsReadOnlyDevice(fd.get())) {
        return DeviceError::ReadOnly;
    }
    MEDIA_TYPE media = MediaOf(fd.get(), window.isBlockDevice);
    return std::unique_ptr<RawVolume>(
        new RawVolume(std::move(fd), std::move(window), access, media, map.ownWrites()));
}

RawVolume::RawVolume(UniqueFd fd, VolumeWindow window, VolumeAccess access, MEDIA_TYPE media,
                     std::shared_ptr<OwnWrites> ownWrites)
    : m_fd(std::move(fd)),
      m_window(std::move(window)),
      m_access(access),
      m_media(media),
      m_ownWrites(std::move(ownWrites)) {
    struct stat st {};
    if (m_window.isBlockDevice && fstat(m_fd.get(), &st) == 0) m_device = st.st_rdev;
}

RawVolume::~RawVolume() {
    if (m_access == VolumeAccess::Write) m_ownWrites->Closing(m_fd.get());
}

DISK_GEOMETRY RawVolume::Geometry() const {
    return GeometryForSize(m_window.length, m_window.sectorSize, m_media);
}

bool RawVolume::PastCache(uint64_t offset, const void* buf, size_t len) const {
    const uint64_t block = m_directBlock;
    return m_direct.valid() && (m_window.offset + offset) % block == 0 && len % block == 0 &&
           reinterpret_cast<uintptr_t>(buf) % kPageBytes == 0;
}

Result<size_t, DeviceError> RawVolume::ReadAt(uint64_t offset, void* buf, size_t len) {
    if (PastCache(offset, buf, len)) {
        Result<size_t, DeviceError> direct = m_window.ReadAt(m_direct.get(), offset, buf, len);
        if (direct) return direct;
        // Whatever the reason, the cache's way answers for this transfer and the next.
        m_direct = UniqueFd();
    }
    return m_window.ReadAt(m_fd.get(), offset, buf, len);
}

Result<size_t, DeviceError> RawVolume::WriteAt(uint64_t offset, const void* buf, size_t len) {
    if (m_access == VolumeAccess::Read) return DeviceError::Access;
    if (PastCache(offset, buf, len)) {
        Result<size_t, DeviceError> direct = m_window.WriteAt(m_direct.get(), offset, buf, len);
        if (direct) return direct;
        m_direct = UniqueFd();
    }
    return m_window.WriteAt(m_fd.get(), offset, buf, len);
}

void RawVolume::PassCache() {
    int block = 0;
    if (!m_window.isBlockDevice || m_direct.valid() || ioctl(m_fd.get(), BLKSSZGET, &block) != 0 ||
        block <= 0) {
        return;
    }
    // The node again, not the device's name: the same device whatever the name
    // points at now. Without O_EXCL: this process holds the device already.
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd.get());
    const int mode = m_access == VolumeAccess::Write ? O_RDWR : O_RDONLY;
    m_direct = UniqueFd(open(self.c_str(), mode | O_DIRECT | O_CLOEXEC));
    m_directBlock = static_cast<uint32_t>(block);
}

Result<size_t, DeviceError> RawVolume::Read(void* buf, size_t len) {
    Result<size_t, DeviceError> r = ReadAt(m_position, buf, len);
    if (r) m_position += r.value();
    return r;
}

Result<size_t, DeviceError> RawVolume::Write(const void* buf, size_t len) {
    Result<size_t, DeviceError> r = WriteAt(m_position, buf, len);
    if (r) m_position += r.value();
    return r;
}

Result<void, DeviceError> RawVolume::Flush() {
    if (fsync(m_fd.get()) != 0) return DeviceErrorFromErrno(errno);
    return {};
}

void RawVolume::StartWriteback() {
    (void)sync_file_range(m_fd.get(), static_cast<off_t>(m_window.offset),
                          static_cast<off_t>(m_window.length), SYNC_FILE_RANGE_WRITE);
}

void RawVolume::WillReadInOrder() {
    (void)posix_fadvise(m_fd.get(), static_cast<off_t>(m_window.offset),
                        static_cast<off_t>(m_window.length), POSIX_FADV_SEQUENTIAL);
}

bool RawVolume::DropCache() {
    return posix_fadvise(m_fd.get(), static_cast<off_t>(m_window.offset),
                         static_cast<off_t>(m_window.length), POSIX_FADV_DONTNEED) == 0;
}

}  // namespace platform
