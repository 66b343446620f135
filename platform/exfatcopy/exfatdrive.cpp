/*
 * Runs one drive session on an exFAT volume. Open stacks a block source on the raw volume and a
 * mounted Volume on that; the members are destroyed in reverse order, so the Volume can still
 * flush through the source as it goes. Searches yield the items that CopyFound and DeleteFound
 * take, and m_claims carries the clusters of copied files from one copy to the next.
 */
#include "platform/exfatcopy/exfatdrive.h"

#include <array>
#include <cstring>

#include "platform/exfat/layout.h"
#include "platform/exfatcopy/filecopy.h"
#include "platform/exfatwrite/deletion.h"
#include "platform/exfatwrite/label.h"
#include "platform/fatcopy/mounteddrive.h"

namespace platform::exfat {

Result<std::unique_ptr<ExfatDrive>, FileError> ExfatDrive::Open(const DriveMap& map, char letter,
                                                                VolumeAccess access) {
    auto raw = RawVolume::Open(map, letter, access);
    // Only an Io failure keeps its meaning; any other reason for not opening is given as NoDrive.
    if (!raw) return raw.error() == DeviceError::Io ? FileError::DeviceIo : FileError::NoDrive;
    std::unique_ptr<ExfatDrive> drive(new ExfatDrive());
    drive->m_raw = std::move(*raw);
    drive->m_source = std::make_unique<platform::RawVolumeSource>(*drive->m_raw);
    auto volume = ZLV_TRY(Volume::Mount(*drive->m_source));
    drive->m_volume = std::move(volume);
    return drive;
}

SearchHandle ExfatDrive::FindFirst(const std::vector<std::string>& folder, FindData& found,
                                   std::weak_ptr<const void> session, size_t* unsafeNames) {
    auto dir = m_volume->OpenFolder(folder);
    if (!dir) return SearchHandle();
    // The files' data is left to the kernel's own read-ahead, as on FAT: asked
    // for ahead by the folder, it cost a cold walk more than it saved.
    auto listing = m_volume->ReadDirectory(*dir);
    if (!listing) return SearchHandle();
    // The root is the empty path and gets no dot entries.
    return SearchListing(std::move(*listing), !folder.empty(), found, std::move(session),
                         unsafeNames);
}

Result<CopyReport, FileError> ExfatDrive::CopyFound(const Item& item, uint64_t entryOffset,
                                                    const std::string& destination,
                                                    bool failIfExists, CopyBatch* batch) {
    if (item.isDirectory()) return FileError::NotFound;
    const Layout& l = m_volume->layout();
    auto chain = ZLV_TRY(ClustersOf(m_volume->fat(), l, item.data));
    // Cluster numbers start at 2, so 1000 clusters run from 2 to 1001 and the bound passed is
    // 1002. The result is how many bytes from the file's start may be copied.
    const uint64_t unshared = m_claims.ClaimChain(chain, item.data.dataLength, l.clusterBytes,
                                                  uint64_t{l.clusterCount} + 2, entryOffset);
    auto copied = exfat::CopyItem(*m_volume, item, unshared, destination, failIfExists, batch);
    if (copied && unshared < item.data.dataLength) {
        // Only the clusters no earlier file took: never complete, so never deleted.
        copied->complete = false;
        copied->verified = false;
        copied->shared = true;
    }
    return copied;
}

Result<void, FileError> ExfatDrive::DeleteFound(const ExfatSearch& search, const Item& item) {
    return DeleteItem(*m_volume, search.folder(), item);
}

Result<uint64_t, FileError> ExfatDrive::Identity() {
    // Read past the held writes, so the digest speaks for what the device itself holds. Fields
    // that change with use are blanked first, or the same volume would change identity.
    BlockSource& source = m_volume->device();
    std::array<uint8_t, 512> boot{};
    ZLV_TRY(platform::ReadFully(source, 0, boot.data(), boot.size()));
    ClearVolatileFields(boot.data());
    return fat::VolumeDigest(source.size(), boot.data(), boot.size());
}

Result<void, FileError> ExfatDrive::SetLabel(const std::string& label) {
    auto encoded = ZLV_TRY(EncodeLabel(label));
    return WriteLabel(*m_volume, encoded);
}

Result<void, FileError> ExfatDrive::SetSerial(uint32_t serial) {
    // The serial is written straight to the device, so held writes go out first; if that fails,
    // the serial is left as it was.
    ZLV_TRY(m_volume->Flush());
    return WriteSerial(m_volume->device(), m_volume->layout(), serial);
}

bool IsExfatBootSector(const uint8_t* boot, size_t len) {
    constexpr size_t at = offsetof(BootSector, fileSystemName);
    // The name sits at byte 3, after the jump instruction, so fewer than 11 bytes are refused
    // before the compare could read past them.
    return len >= at + 8 && std::memcmp(boot + at, kFileSystemName, 8) == 0;
}

Result<void, FileError> WriteDriveSerial(const DriveMap& map, char letter, uint32_t serial) {
    auto drive = ZLV_TRY(ExfatDrive::Open(map, letter, VolumeAccess::Write));
    return drive->SetSerial(serial);
}

}  // namespace platform::exfat
