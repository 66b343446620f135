/*
 * Leads from a drive letter to the bytes of its volume, and to the mounts and other holders of the
 * block devices behind it. EntryPath finds the entry in the map's folder; Resolve follows it,
 * measures the device or image and narrows the window to its first partition. The questions about
 * mounts and holders go through VolumeDevices, which covers image files by their loop devices. No
 * answer is kept, so two calls in a row can differ when a link or medium changes between them.
 */
#include "platform/drivemap.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/block/blkidprobe.h"
#include "platform/block/loopdevices.h"
#include "platform/block/mountpoints.h"
#include "platform/block/sysfsvolume.h"
#include "platform/host/hostfs.h"
#include "platform/sys/uniquefd.h"
#include "platform/text/asciifold.h"
#include "platform/udisks/udisksopen.h"

namespace platform {
namespace {

// libblkid counts partition starts and sizes in units of 512 bytes, whatever the device's logical
// sector size: a start of 2048 is byte 1048576.
constexpr uint64_t kBlkidSector = 512;

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Size and logical sector size of what the descriptor holds.
std::optional<DeviceError> MeasureDevice(int fd, VolumeWindow& w) {
    // An image file's size comes from fstat, and its sector size stays at the window's default.
    // For a block device st_size does not give the capacity, so the kernel is asked by ioctl.
    if (!w.isBlockDevice) {
        struct stat st {};
        if (fstat(fd, &st) != 0) return DeviceErrorFromErrno(errno);
        w.length = static_cast<uint64_t>(st.st_size);
        return std::nullopt;
    }
    uint64_t bytes = 0;
    int sector = 0;
    if (ioctl(fd, BLKGETSIZE64, &bytes) != 0 || ioctl(fd, BLKSSZGET, &sector) != 0) {
        return DeviceErrorFromErrno(errno);
    }
    w.length = bytes;
    if (sector > 0) w.sectorSize = static_cast<uint32_t>(sector);
    return std::nullopt;
}

// Narrows the window to the first (non-extended) partition of an MBR or GPT
// table; with no table the whole device stays the window.
void ApplyFirstPartition(int fd, VolumeWindow& w) {
    if (w.length == 0) return;
    BlkidProbe probe(fd, 0, w.length);
    if (!probe.valid()) return;
    // Superblock probing is on by default; only the partition table is wanted here.
    blkid_probe_enable_superblocks(probe.get(), 0);
    blkid_probe_enable_partitions(probe.get(), 1);
    blkid_partlist list = blkid_probe_get_partitions(probe.get());
    int count = list != nullptr ? blkid_partlist_numof_partitions(list) : 0;
    for (int i = 0; i < count; ++i) {
        blkid_partition part = blkid_partlist_get_partition(list, i);
        // An extended partition is just a container for logical ones and holds no file system of
        // its own, so the search moves on to the next entry.
        if (part == nullptr || blkid_partition_is_extended(part)) continue;
        uint64_t start = static_cast<uint64_t>(blkid_partition_get_start(part)) * kBlkidSector;
        uint64_t size = static_cast<uint64_t>(blkid_partition_get_size(part)) * kBlkidSector;
        // A table that points past the end of a cut-short image keeps what exists.
        start = std::min(start, w.length);
        w.offset = start;
        // start was capped first, so the subtraction cannot wrap. In a 100 MiB image, a partition
        // at 1 MiB that claims 200 MiB keeps 99 MiB; one that starts past the end keeps 0, which
        // Resolve reports as NoMedium.
        w.length = std::min(size, w.length - start);
        return;
    }
}

// Where the rights to read a device are missing, the kernel's reading of it
// in sysfs stands in for our own.
std::optional<DeviceError> MeasureUnopened(uint64_t device, VolumeWindow& w) {
    const std::optional<SysfsVolume> volume = SysfsVolumeOf(device);
    if (!volume) return DeviceError::Gone;
    w.offset = volume->offset;
    w.length = volume->length;
    w.sectorSize = volume->sectorSize;
    return std::nullopt;
}

// The window of the volume in what w.path names.
std::optional<DeviceError> MeasureVolume(uint64_t device, VolumeWindow& w) {
    Result<UniqueFd, int> fd = OpenDeviceNode(w.path, O_RDONLY | O_CLOEXEC);
    if (!fd) {
        const DeviceError error = DeviceErrorFromErrno(fd.error());
        // Only missing rights on a block device lead to sysfs; an image file has no entry there,
        // and other errors are returned as they are.
        if (w.isBlockDevice && error == DeviceError::Access) return MeasureUnopened(device, w);
        return error;
    }
    if (std::optional<DeviceError> err = MeasureDevice(fd->get(), w)) return err;
    ApplyFirstPartition(fd->get(), w);
    return std::nullopt;
}

}  // namespace

DriveMap DriveMap::In(const std::string& directory) {
    return DriveMap(WithoutTrailingSlash(directory) + "/" + kFolderName);
}

DriveMap::DriveMap(std::string folder)
    : m_folder(WithoutTrailingSlash(folder.starts_with('/') ? std::move(folder)
                                                            : CurrentDirectory() + "/" + folder)),
      m_ownWrites(std::make_shared<OwnWrites>()) {}

std::optional<char> DriveMap::DriveLetter(char c) {
    const char upper = UpperAscii(c);
    if (upper < 'A' || upper > 'Z') return std::nullopt;
    return upper;
}

std::optional<char> DriveMap::EntryLetter(std::string_view name) {
    if (name.size() != 2 || name[1] != ':') return std::nullopt;
    return DriveLetter(name[0]);
}

std::optional<std::string> DriveMap::EntryPath(char letter) const {
    const std::optional<char> upper = DriveLetter(letter);
    if (!upper) return std::nullopt;
    // Capital first, so "E:" wins when both entries exist. lstat looks at the entry itself and not
    // at what it links to.
    for (char c : {*upper, static_cast<char>(*upper - 'A' + 'a')}) {
        std::string entry = m_folder + "/" + c + ":";
        struct stat st {};
        if (lstat(entry.c_str(), &st) == 0) return entry;
    }
    return std::nullopt;
}

Result<VolumeWindow, DeviceError> DriveMap::Resolve(char letter) const {
    if (!DriveLetter(letter)) return DeviceError::Invalid;
    std::optional<std::string> entry = EntryPath(letter);
    if (!entry) return DeviceError::NoEntry;
    struct stat st {};
    // stat follows the link, so a dangling one, which EntryPath still finds, ends here with the
    // error for its errno and not as NoEntry.
    if (stat(entry->c_str(), &st) != 0) return DeviceErrorFromErrno(errno);
    VolumeWindow w;
    w.isBlockDevice = S_ISBLK(st.st_mode);
    if (!w.isBlockDevice && !S_ISREG(st.st_mode)) return DeviceError::Invalid;
    // realpath allocates the string with malloc, hence free as the deleter. The window then names
    // the target itself, so pointing the link elsewhere later does not change what it refers to;
    // if resolving fails, the entry's own path is used.
    std::unique_ptr<char, decltype(&free)> real(realpath(entry->c_str(), nullptr), &free);
    w.path = real ? real.get() : *entry;
    if (std::optional<DeviceError> err = MeasureVolume(st.st_rdev, w)) return *err;
    // Checked after the narrowing, so it covers an empty reader slot, an empty image and a
    // partition cut off entirely.
    if (w.length == 0) return DeviceError::NoMedium;
    return w;
}

uint64_t DriveMap::DeviceNumber(char letter) const {
    const std::optional<std::string> entry = EntryPath(letter);
    struct stat st {};
    if (!entry || stat(entry->c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return 0;
    return st.st_rdev;
}

uint64_t DriveMap::VolumeDeviceNumber(char letter) const {
    const uint64_t device = DeviceNumber(letter);
    const std::optional<SysfsVolume> volume = SysfsVolumeOf(device);
    Result<VolumeWindow, DeviceError> window = Resolve(letter);
    // A window the kernel found no partition for is the device's own.
    if (!volume || !window || volume->offset != window->offset) return device;
    return volume->device;
}

std::string DriveMap::DescribeError(char letter, DeviceError e) const {
    // An image file is held through the loop devices over it: those are named.
    if (e == DeviceError::Busy) {
        // For an image file DeviceNumber is 0, so the general answer below could name no device;
        // the loop device found here can be named.
        if (const uint64_t held = HeldDevice(letter)) return DescribeDeviceError(e, held);
    }
    return DescribeDeviceError(e, DeviceNumber(letter));
}

std::string DriveMap::MountedReason(char letter) const {
    const uint64_t held = HeldDevice(letter);
    return held == 0 ? "" : DescribeDeviceError(DeviceError::Busy, held);
}

uint64_t DriveMap::HeldDevice(char letter) const {
    for (const uint64_t device : VolumeDevices(letter)) {
        // Either sign is enough, and other holders are looked for only when the device has no
        // mount.
        if (!MountPointsOf(device).empty() || !OtherHoldersOf(device).empty()) return device;
    }
    return 0;
}

std::string DriveMap::VolumeMountPoint(char letter) const {
    const std::vector<uint64_t> devices = VolumeDevices(letter);
    if (devices.empty()) return "";
    Result<VolumeWindow, DeviceError> window = Resolve(letter);
    if (!window) return "";
    for (const uint64_t device : devices) {
        // The qualifier is needed: inside the class the plain name means this method, which hides
        // the free function. The window's offset is applied to each device in turn, for loop
        // devices over an image as well.
        std::string point = platform::VolumeMountPoint(device, window->offset);
        if (!point.empty()) return point;
    }
    return "";
}

std::vector<uint64_t> DriveMap::VolumeDevices(char letter) const {
    // An entry that leads to a block device yields just that one; loop devices are searched only
    // when there is none. A letter without an entry gives an empty list.
    if (const uint64_t own = DeviceNumber(letter)) return {own};
    const std::optional<std::string> entry = EntryPath(letter);
    return entry ? LoopDevicesOver(*entry) : std::vector<uint64_t>();
}

}  // namespace platform
