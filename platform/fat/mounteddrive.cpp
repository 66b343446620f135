#include "platform/fat/mounteddrive.h"

#include <array>

#include "platform/copy/contenthash.h"

namespace platform::fat {

MountedDrive::MountedDrive(std::unique_ptr<RawVolume> raw)
    : m_raw(std::move(raw)), m_source(*m_raw) {}

Result<std::unique_ptr<MountedDrive>, FileError> MountedDrive::Open(const DriveMap& map,
                                                                    char letter,
                                                                    VolumeAccess access) {
    auto raw = RawVolume::Open(map, letter, access);
    if (!raw) return raw.error() == DeviceError::Io ? FileError::DeviceIo : FileError::NoDrive;
    std::unique_ptr<MountedDrive> drive(new MountedDrive(std::move(*raw)));
    auto volume = ZLV_TRY(FatVolume::Mount(drive->m_source));
    drive->m_volume = std::move(volume);
    return drive;
}

Result<uint64_t, FileError> MountedDrive::Identity() {
    std::array<uint8_t, 512> boot{};
    if (!ReadExact(m_source, 0, boot.data(), boot.size())) return FileError::DeviceIo;
    ContentHash digest;
    const uint64_t size = m_source.size();
    digest.Update(reinterpret_cast<const uint8_t*>(&size), sizeof size);
    digest.Update(boot.data(), boot.size());
    return digest.Final();
}

}  // namespace platform::fat
