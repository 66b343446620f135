#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/copy/copybatch.h"
#include "platform/drivefiles.h"
#include "platform/result.h"
#include "platform/sys/uniquefd.h"
#include "platform/tree/treesearch.h"

namespace platform {

// A drive's volume as the file system that has it mounted shows it (the
// kernel's view, which alone may change it while it is mounted): searched,
// copied from and deleted from through that file system, relative to folders
// held open, never following a link and never leaving its file system.
class MountedTree {
  public:
    // label: the text of the volume's label entry ("" for none).
    [[nodiscard]] static Result<std::unique_ptr<MountedTree>, FileError> Open(
        const std::string& mountPoint, std::string label);

    // The search of the folder at the names below the root; empty when it
    // cannot be read or holds no entry.
    SearchHandle Search(const std::vector<std::string>& parts, FindData& found,
                        std::weak_ptr<const void> session, size_t* unsafeNames);
    // Copies the entry of the search's folder (as CopyItem does a FAT's file);
    // complete when as many bytes were read as the open file's size.
    Result<CopyReport, FileError> Copy(const TreeSearch& search, const FindData& entry,
                                       const std::string& destination, bool failIfExists,
                                       CopyBatch* batch);
    // Unlinks the entry when its name still stands for the same writable file
    // as the search listed; NotFound when it does not.
    Result<void, FileError> Delete(const TreeSearch& search, const FindData& entry);
    // syncfs of the mounted file system: the deletes reach the card.
    Result<void, FileError> Sync();

  private:
    MountedTree(UniqueFd root, uint64_t device, std::string label)
        : m_root(std::move(root)), m_device(device), m_label(std::move(label)) {}
    UniqueFd OpenFolder(const std::vector<std::string>& parts) const;

    UniqueFd m_root;
    uint64_t m_device;
    std::string m_label;
    std::vector<uint8_t> m_buffer;
};

}  // namespace platform
