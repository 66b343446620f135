/*
 * Hands searches, copies and deletes to the mounted tree; the raw engine takes no part in them.
 */
#include "platform/files/treefiles.h"

namespace platform {

SearchHandle TreeFiles::Search(const std::vector<std::string>& parts, FindData& found,
                               std::weak_ptr<const void> token, size_t& unsafeNames) {
    return m_tree->Search(parts, found, std::move(token), &unsafeNames);
}

Result<CopyReport, FileError> TreeFiles::Copy(const DriveSearch& search,
                                              const std::string& destination, bool failIfExists,
                                              CopyBatch* batch) {
    // Valid only for a search that this class's Search made, as the cast checks nothing.
    const auto& treeSearch = static_cast<const TreeSearch&>(search);
    const FindData* entry = treeSearch.Last();
    if (entry == nullptr) return FileError::NotFound;
    return m_tree->Copy(treeSearch, *entry, destination, failIfExists, batch);
}

Result<void, FileError> TreeFiles::Delete(const DriveSearch& search) {
    const auto& treeSearch = static_cast<const TreeSearch&>(search);
    const FindData* entry = treeSearch.Last();
    // Without a reported entry there is nothing to delete, and the tree is not called.
    if (entry == nullptr) return FileError::NotFound;
    return m_tree->Delete(treeSearch, *entry);
}

}  // namespace platform
