#pragma once

#include <memory>

#include "platform/fatcopy/clusterclaims.h"
#include "platform/fatcopy/mounteddrive.h"
#include "platform/files/volumefiles.h"

namespace platform {

// A volume's files as the FAT engine reads them over the raw device. Deletes
// are gathered in the engine's write-back and reach the device at Flush.
class FatFiles final : public VolumeFiles {
  public:
    explicit FatFiles(std::unique_ptr<fat::MountedDrive> drive) : m_drive(std::move(drive)) {}

    SearchHandle Search(const std::vector<std::string>& parts, FindData& found,
                        std::weak_ptr<const void> token, size_t& unsafeNames) override;
    // A file whose chain runs into clusters this session copied before is
    // copied only up to them (shared, never complete).
    Result<CopyReport, FileError> Copy(const DriveSearch& search, const std::string& destination,
                                       bool failIfExists, CopyBatch* batch) override;
    Result<void, FileError> Delete(const DriveSearch& search) override;
    Result<void, FileError> Flush() override;
    size_t UnwrittenDeletes() const override { return m_unwrittenDeletes; }
    bool SharesData(uint64_t entryOffset) const override { return m_claims.Shared(entryOffset); }
    Result<uint64_t, FileError> Identity() override { return m_drive->Identity(); }
    Result<void, FileError> SetLabel(const std::string& label) override;

  private:
    std::unique_ptr<fat::MountedDrive> m_drive;
    fat::ClusterClaims m_claims;
    size_t m_unwrittenDeletes = 0;
};

}  // namespace platform
