#pragma once

#include <memory>

#include "platform/blocksource.h"
#include "platform/drivefiles.h"
#include "platform/fatdir/fatvolume.h"
#include "platform/rawvolume.h"
#include "platform/result.h"

namespace platform::fat {

// A drive's raw volume opened and mounted, for as long as one session lasts:
// the raw device is exclusive, so nothing keeps it open between sessions.
class MountedDrive {
  public:
    static Result<std::unique_ptr<MountedDrive>, FileError> Open(const DriveMap& map, char letter,
                                                                 VolumeAccess access);
    MountedDrive(const MountedDrive&) = delete;
    MountedDrive& operator=(const MountedDrive&) = delete;

    FatVolume& volume() { return *m_volume; }
    // A digest of the volume's size and boot sector (its serial, label and
    // layout): a card put in its place shows as another digest.
    Result<uint64_t, FileError> Identity();

  private:
    explicit MountedDrive(std::unique_ptr<RawVolume> raw);

    std::unique_ptr<RawVolume> m_raw;
    RawVolumeSource m_source;
    std::unique_ptr<FatVolume> m_volume;
};

// The digest of a volume's size and the bytes of its boot sector.
uint64_t VolumeDigest(uint64_t size, const uint8_t* boot, size_t len);

}  // namespace platform::fat
