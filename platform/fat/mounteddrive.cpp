#include "platform/fat/mounteddrive.h"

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

}  // namespace platform::fat
