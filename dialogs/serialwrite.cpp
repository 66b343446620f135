/*
 * Replaces a volume's serial by reading the first 4096 bytes of the raw device, patching them in
 * memory and writing them back. An exFAT volume is handed to its own writer, and anything that
 * does not parse as FAT is refused before a write handle is opened. On FAT32 the backup boot
 * sector gets the same serial, inside the buffer if it lies there, otherwise by a separate read
 * and write on the same handle. The read handle is closed before the write handle is opened.
 */
#include "dialogs/serialwrite.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

#include "drives/volumedevice.h"
#include "platform/exfatcopy/exfatdrive.h"
#include "platform/fat/layout.h"
#include "platform/fat/records.h"

namespace {

using platform::fat::BootSector;
using platform::fat::Load16;

constexpr uint32_t kBootAreaBytes = 4096;
using BootArea = std::array<uint8_t, kBootAreaBytes>;

constexpr size_t kFatSize16 = offsetof(BootSector, fatSize16);
// FAT32 has a longer parameter block than FAT12 and FAT16, so its serial sits further into the
// sector. Storing at the wrong one of the two offsets would damage other fields.
constexpr size_t kSerialFat = offsetof(BootSector, ext.fat16.volumeId);
constexpr size_t kSerialFat32 = offsetof(BootSector, ext.fat32.tail.volumeId);
constexpr size_t kSignature = offsetof(BootSector, signature);

// FAT32 sets the 16-bit FAT size to 0 and keeps the real size in a 32-bit field. The test means
// something only for a sector already known to be FAT.
bool IsFat32Layout(const uint8_t* boot) {
    return Load16(boot + kFatSize16) == 0;
}

void StoreSerial(uint8_t* boot, bool fat32, uint32_t serial) {
    platform::fat::Store32(boot + (fat32 ? kSerialFat32 : kSerialFat), serial);
}

bool IsFatBootSector(const BootArea& area) {
    BootSector boot;
    // Copied instead of cast, as a byte array promises neither the alignment nor the type of a
    // BootSector.
    std::memcpy(&boot, area.data(), sizeof boot);
    return platform::fat::ParseBootSector(boot).ok();
}

// Where a FAT32 volume keeps its backup boot sector; none outside the reserved
// sectors or on the FSInfo sector.
std::optional<uint64_t> BackupBootOffset(const BootArea& area) {
    BootSector boot;
    std::memcpy(&boot, area.data(), sizeof boot);
    // Must come before the ext.fat32 fields are read; on FAT12 and FAT16 the same bytes hold
    // something else.
    if (!IsFat32Layout(area.data())) return std::nullopt;
    const uint32_t sector = Load16(boot.ext.fat32.backupBootSector);
    if (sector == 0 || sector >= Load16(boot.reservedSectors) ||
        sector == Load16(boot.ext.fat32.fsInfoSector)) {
        return std::nullopt;
    }
    // Widened to 64 bits before multiplying. Sector 6 gives 3072 with 512-byte sectors and 24576
    // with 4096-byte sectors.
    return uint64_t{sector} * Load16(boot.bytesPerSector);
}

bool HasBootSignature(const uint8_t* sector) {
    return sector[kSignature] == 0x55 && sector[kSignature + 1] == 0xAA;
}

bool ReadBootArea(const platform::DriveMap& drives, int driveIndex, BootArea& area) {
    VolumeHandle device = OpenVolumeDevice(drives, driveIndex, VolumeMode::Read);
    if (!device) return false;
    uint32_t done = 0;
    const BOOL read = ReadVolume(device, area.data(), kBootAreaBytes, &done);
    CloseVolumeDevice(device);
    // A short read is a failure, because all 4096 bytes are written back later and the unread rest
    // of the buffer would overwrite the volume.
    return read == TRUE && done == kBootAreaBytes;
}

// A backup beyond the 4096 bytes (sectors larger than 512 bytes) is patched in place.
bool PatchDistantBackup(platform::RawVolume& device, uint64_t offset, uint32_t serial) {
    std::array<uint8_t, sizeof(BootSector)> sector{};
    auto read = device.ReadAt(offset, sector.data(), sector.size());
    if (!read || read.value() != sector.size()) return false;
    // Without the signature there is no backup to keep in step, so the sector stays untouched and
    // the call still succeeds.
    if (!HasBootSignature(sector.data())) return true;
    StoreSerial(sector.data(), true, serial);
    auto written = device.WriteAt(offset, sector.data(), sector.size());
    return written && written.value() == sector.size();
}

// The main area goes first, and a failed step skips the ones after it, though the handle is still
// closed. False can therefore be returned after the first 4096 bytes were already written.
bool WriteBootArea(const platform::DriveMap& drives, int driveIndex, const BootArea& area,
                   std::optional<uint64_t> distantBackup, uint32_t serial) {
    VolumeHandle device = OpenVolumeDevice(drives, driveIndex, VolumeMode::Write);
    if (!device) return false;
    uint32_t done = 0;
    bool ok =
        WriteVolume(device, area.data(), kBootAreaBytes, &done) == TRUE && done == kBootAreaBytes;
    if (ok && distantBackup) ok = PatchDistantBackup(*device, *distantBackup, serial);
    // On the medium before anyone is told it was written.
    ok = ok && device->Flush();
    CloseVolumeDevice(device);
    return ok;
}

}  // namespace

bool WriteVolumeSerial(const platform::DriveMap& drives, int driveIndex, uint32_t serial) {
    BootArea area{};
    if (!ReadBootArea(drives, driveIndex, area)) return false;
    // Tested before FAT because the exFAT boot region is covered by a checksum, so patching the
    // serial bytes alone would not do.
    if (platform::exfat::IsExfatBootSector(area.data(), area.size())) {
        return platform::exfat::WriteDriveSerial(drives, static_cast<char>('A' + driveIndex),
                                                 serial)
            .ok();
    }
    // The medium may have been exchanged since the drive was last looked at.
    if (!IsFatBootSector(area)) return false;
    StoreSerial(area.data(), IsFat32Layout(area.data()), serial);
    std::optional<uint64_t> backup = BackupBootOffset(area);
    std::optional<uint64_t> distant;
    // The whole sector must fit, not just its start. With 512-byte sectors, a backup at sector 7
    // spans 3584 to 4096 and is patched here; one at sector 8 starts at 4096 and goes the distant
    // way.
    if (backup && *backup + sizeof(BootSector) <= kBootAreaBytes) {
        uint8_t* copy = area.data() + *backup;
        if (HasBootSignature(copy)) StoreSerial(copy, true, serial);
    } else if (backup) {
        distant = backup;
    }
    return WriteBootArea(drives, driveIndex, area, distant, serial);
}
