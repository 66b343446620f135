/*
 * Passes searches, copies and deletes on to the exFAT drive and counts the deletes still waiting
 * to be written.
 */
#include "platform/files/exfatfiles.h"

namespace platform {

SearchHandle ExfatFiles::Search(const std::vector<std::string>& parts, FindData& found,
                                std::weak_ptr<const void> token, size_t& unsafeNames) {
    return m_drive->FindFirst(parts, found, std::move(token), &unsafeNames);
}

Result<CopyReport, FileError> ExfatFiles::Copy(const DriveSearch& search,
                                               const std::string& destination, bool failIfExists,
                                               CopyBatch* batch) {
    // The cast is unchecked: the search must come from this engine. DriveSession sees to that by
    // testing its token first.
    const auto& exfatSearch = static_cast<const exfat::ExfatSearch&>(search);
    const exfat::Item* item = exfatSearch.Last();
    if (item == nullptr) return FileError::NotFound;
    return m_drive->CopyFound(*item, exfatSearch.folder().SlotOffset(item->firstSlot), destination,
                              failIfExists, batch);
}

Result<void, FileError> ExfatFiles::Delete(const DriveSearch& search) {
    const auto& exfatSearch = static_cast<const exfat::ExfatSearch&>(search);
    const exfat::Item* item = exfatSearch.Last();
    if (item == nullptr) return FileError::NotFound;
    ZLV_TRY(m_drive->DeleteFound(exfatSearch, *item));
    // Reached only when the delete succeeded. While the drive holds writes, a count of 2 becomes
    // 3; once it holds none, nothing is pending and the count restarts at 0.
    m_unwrittenDeletes = m_drive->writesHeld() ? m_unwrittenDeletes + 1 : 0;
    return {};
}

Result<void, FileError> ExfatFiles::Flush() {
    ZLV_TRY(m_drive->Flush());
    // A failed flush returns earlier and keeps the count.
    m_unwrittenDeletes = 0;
    return {};
}

}  // namespace platform
