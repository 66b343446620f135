#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/copy/copybatch.h"
#include "platform/drivefiles.h"
#include "platform/result.h"

namespace platform {

// One way into a volume's files, chosen once when a drive session opens
// (OpenVolumeFiles): the FAT engine over the raw device, or the file system
// that has the volume mounted. The session checks that a search it is handed
// was made by it, so an implementation takes the search as one of its own.
// Another engine (exFAT) plugs in as a class of this room beside FatFiles and
// TreeFiles, over its engine's folder, and one case in OpenVolumeFiles that
// picks it by what the volume holds.
class VolumeFiles {
  public:
    virtual ~VolumeFiles() = default;

    // The search of the folder at the names below the root, remembering the
    // session by `token`; empty when it cannot be read or holds no entry.
    // Entries left out for their names are counted in unsafeNames.
    virtual SearchHandle Search(const std::vector<std::string>& parts, FindData& found,
                                std::weak_ptr<const void> token, size_t& unsafeNames) = 0;
    // Copies the file the search reported last (see DriveSession::CopyFound).
    virtual Result<CopyReport, FileError> Copy(const DriveSearch& search,
                                               const std::string& destination, bool failIfExists,
                                               CopyBatch* batch) = 0;
    // Deletes the file the search reported last; NotFound when its entry is
    // no longer as the search read it.
    virtual Result<void, FileError> Delete(const DriveSearch& search) = 0;
    // Puts the deletes made so far on the device's stable storage.
    virtual Result<void, FileError> Flush() = 0;
    // Deletes that took but may not have reached the device.
    virtual size_t UnwrittenDeletes() const = 0;
    // Whether the data of the entry at this place is shared with another
    // entry that was copied: it must stay on the card.
    virtual bool SharesData(uint64_t entryOffset) const = 0;
    // A digest of the volume's size and boot sector.
    virtual Result<uint64_t, FileError> Identity() = 0;
    // Writes (or with an empty text removes) the volume label, flushed at once.
    virtual Result<void, FileError> SetLabel(const std::string& label) = 0;
};

}  // namespace platform
