#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/blocksource.h"
#include "platform/copy/copybatch.h"
#include "platform/drivefiles.h"
#include "platform/drivemap.h"
#include "platform/exfat/volume.h"
#include "platform/exfatcopy/search.h"
#include "platform/fatcopy/clusterclaims.h"
#include "platform/rawvolume.h"
#include "platform/result.h"

namespace platform::exfat {

// A drive's exFAT volume opened and mounted for one drive session: its
// searches, copies and deletes, with the clusters the session copied claimed
// so that a chain running into them is copied short and never deleted.
class ExfatDrive {
  public:
    static Result<std::unique_ptr<ExfatDrive>, FileError> Open(const DriveMap& map, char letter,
                                                               VolumeAccess access);
    ExfatDrive(const ExfatDrive&) = delete;
    ExfatDrive& operator=(const ExfatDrive&) = delete;

    SearchHandle FindFirst(const std::vector<std::string>& folder, FindData& found,
                           std::weak_ptr<const void> session, size_t* unsafeNames);
    Result<CopyReport, FileError> CopyFound(const Item& item, uint64_t entryOffset,
                                            const std::string& destination, bool failIfExists,
                                            CopyBatch* batch);
    Result<void, FileError> DeleteFound(const ExfatSearch& search, const Item& item);
    Result<void, FileError> SetLabel(const std::string& label);
    // Writes VolumeSerialNumber in both boot regions, flushed at once.
    Result<void, FileError> SetSerial(uint32_t serial);
    Result<void, FileError> Flush() { return m_volume->Flush(); }
    // A digest of the volume's size and boot sector, without what changes with use.
    Result<uint64_t, FileError> Identity();

    bool writesHeld() const { return m_volume->writesHeld(); }
    bool SharesData(uint64_t entryOffset) const { return m_claims.Shared(entryOffset); }
    Volume& volume() { return *m_volume; }

  private:
    ExfatDrive() = default;

    std::unique_ptr<RawVolume> m_raw;
    std::unique_ptr<platform::RawVolumeSource> m_source;
    std::unique_ptr<Volume> m_volume;
    fat::ClusterClaims m_claims;
};

// Whether these first bytes of a volume are an exFAT boot sector (by its name).
bool IsExfatBootSector(const uint8_t* boot, size_t len);

// Writes a new serial on the exFAT volume of a drive.
Result<void, FileError> WriteDriveSerial(const DriveMap& map, char letter, uint32_t serial);

}  // namespace platform::exfat
