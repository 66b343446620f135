#pragma once

#include <memory>

#include "platform/exfatcopy/exfatdrive.h"
#include "platform/files/volumefiles.h"

namespace platform {

// A volume's files as the exFAT engine reads them over the raw device.
// Deletes are gathered in the engine's write-back and reach the device at
// Flush, the volume marked dirty meanwhile.
class ExfatFiles final : public VolumeFiles {
  public:
    explicit ExfatFiles(std::unique_ptr<exfat::ExfatDrive> drive) : m_drive(std::move(drive)) {}

    SearchHandle Search(const std::vector<std::string>& parts, FindData& found,
                        std::weak_ptr<const void> token, size_t& unsafeNames) override;
    // A file whose clusters run into clusters this session copied before is
    // copied only up to them (shared, never complete).
    Result<CopyReport, FileError> Copy(const DriveSearch& search, const std::string& destination,
                                       bool failIfExists, CopyBatch* batch) override;
    Result<void, FileError> Delete(const DriveSearch& search) override;
    Result<void, FileError> Flush() override;
    size_t UnwrittenDeletes() const override { return m_unwrittenDeletes; }
    bool SharesData(uint64_t entryOffset) const override {
        return m_drive->SharesData(entryOffset);
    }
    Result<uint64_t, FileError> Identity() override { return m_drive->Identity(); }
    Result<void, FileError> SetLabel(const std::string& label) override {
        return m_drive->SetLabel(label);
    }

  private:
    std::unique_ptr<exfat::ExfatDrive> m_drive;
    size_t m_unwrittenDeletes = 0;
};

}  // namespace platform
