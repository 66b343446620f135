/*
 * Runs searches, copies, deletes and label changes on a mounted FAT volume. Copy first claims the
 * file's clusters, so that data already taken by an earlier file is not copied again under a
 * second name. Copy and Delete act on the entry their search reported last.
 */
#include "platform/files/fatfiles.h"

#include "platform/fatcopy/copyitem.h"
#include "platform/fatcopy/fatsearch.h"
#include "platform/fatwrite/deletion.h"
#include "platform/fatwrite/label.h"

namespace platform {

SearchHandle FatFiles::Search(const std::vector<std::string>& parts, FindData& found,
                              std::weak_ptr<const void> token, size_t& unsafeNames) {
    return fat::SearchFolder(m_drive->volume(), parts, found, std::move(token), &unsafeNames);
}

Result<CopyReport, FileError> FatFiles::Copy(const DriveSearch& search,
                                             const std::string& destination, bool failIfExists,
                                             CopyBatch* batch) {
    const auto& fatSearch = static_cast<const fat::FatSearch&>(search);
    const fat::DirItem* item = fatSearch.Last();
    if (item == nullptr) return FileError::NotFound;
    fat::FatVolume& volume = m_drive->volume();
    // The claim gives the number of leading bytes that no earlier copy holds, and its failure ends
    // the copy before anything is written to the destination.
    const uint64_t unshared =
        ZLV_TRY(m_claims.Claim(volume, *item, fatSearch.folder().SlotOffset(item->shortSlot)));
    // An empty file passes too, since 0 >= 0. A file of 10000 bytes with 8192 unshared goes on
    // below and is copied as 8192 bytes.
    if (unshared >= item->size) {
        return fat::CopyItem(volume, *item, destination, failIfExists, batch);
    }
    // Only the clusters no earlier file took: never complete, so never deleted.
    fat::DirItem head = *item;
    head.size = static_cast<uint32_t>(unshared);
    auto copied = fat::CopyItem(volume, head, destination, failIfExists, batch);
    if (copied) {
        // CopyItem was given the shortened size and cannot know that data is left out, so its
        // report is corrected here.
        copied->complete = false;
        copied->verified = false;
        copied->shared = true;
    }
    return copied;
}

Result<void, FileError> FatFiles::Delete(const DriveSearch& search) {
    const auto& fatSearch = static_cast<const fat::FatSearch&>(search);
    const fat::DirItem* item = fatSearch.Last();
    if (item == nullptr) return FileError::NotFound;
    ZLV_TRY(fat::DeleteItem(m_drive->volume(), fatSearch.folder(), *item));
    m_unwrittenDeletes = m_drive->volume().writesHeld() ? m_unwrittenDeletes + 1 : 0;
    return {};
}

Result<void, FileError> FatFiles::Flush() {
    ZLV_TRY(platform::FlushFully(m_drive->volume().source()));
    // Cleared only after a successful flush, so a failure leaves the pending deletes counted.
    m_unwrittenDeletes = 0;
    return {};
}

Result<void, FileError> FatFiles::SetLabel(const std::string& label) {
    // Encoding comes first, so a refused label leaves the volume unchanged.
    const auto encoded = ZLV_TRY(fat::EncodeLabel(label));
    return fat::WriteLabel(m_drive->volume(), encoded);
}

}  // namespace platform
