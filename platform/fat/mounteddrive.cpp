/*
 * Opens a drive letter as a mounted FAT volume and derives a number to recognise it by. Open
 * creates the MountedDrive before mounting, because the volume is mounted on the m_source inside
 * it; on the heap that member keeps its address when the pointer is returned.
 */
#include "platform/fat/mounteddrive.h"

#include <array>

#include "platform/sys/digest.h"

namespace platform::fat {

MountedDrive::MountedDrive(std::unique_ptr<RawVolume> raw)
    : m_raw(std::move(raw)), m_source(*m_raw) {}

Result<std::unique_ptr<MountedDrive>, FileError> MountedDrive::Open(const DriveMap& map,
                                                                    char letter,
                                                                    VolumeAccess access) {
    auto raw = RawVolume::Open(map, letter, access);
    // No permission to open it is a drive that cannot be opened, not a failing device.
    if (!raw) {
        return raw.error() == DeviceError::Access ? FileError::NoDrive : FileErrorOf(raw.error());
    }
    std::unique_ptr<MountedDrive> drive(new MountedDrive(std::move(*raw)));
    auto volume = ZLV_TRY(FatVolume::Mount(drive->m_source));
    drive->m_volume = std::move(volume);
    return drive;
}

Result<uint64_t, FileError> MountedDrive::Identity() {
    std::array<uint8_t, 512> boot{};
    ZLV_TRY(ReadFully(m_source, 0, boot.data(), boot.size()));
    return VolumeDigest(m_source.size(), boot.data(), boot.size());
}

uint64_t VolumeDigest(uint64_t size, const uint8_t* boot, size_t len) {
    StreamDigest digest;
    // Hashes the size in the host's byte order, so the digest depends on it.
    digest.Update(reinterpret_cast<const uint8_t*>(&size), sizeof size);
    digest.Update(boot, len);
    return digest.Final().low;
}

}  // namespace platform::fat
