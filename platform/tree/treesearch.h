#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/drivefiles.h"
#include "platform/sys/uniquefd.h"

namespace platform {

// The entries of one folder of a mounted volume as its file system showed
// them, and that folder, held open: each entry is copied and deleted relative
// to it, so a folder renamed or replaced meanwhile never leads elsewhere.
class TreeSearch : public DriveSearch {
  public:
    TreeSearch(UniqueFd folder, std::vector<FindData> entries, std::weak_ptr<const void> session)
        : DriveSearch(std::move(session)),
          m_folder(std::move(folder)),
          m_entries(std::move(entries)) {}
    bool Next(FindData& found) override;
    // The entry reported last (none before the first).
    const FindData* Last() const { return m_next == 0 ? nullptr : &m_entries[m_next - 1]; }
    int folder() const { return m_folder.get(); }

  private:
    UniqueFd m_folder;
    std::vector<FindData> m_entries;
    size_t m_next = 0;
};

// What a search reports of a mounted file: which file it is, its size,
// last-write time and whether its owner may write it. A file is known by its
// place (a key of its folder's and its own name), not by its inode: the inode
// a file system gives may change while nobody holds the file open (FUSE's do,
// the kernel's on eviction). A folder is known by its inode, within one walk.
FindData TreeEntryOf(const char* name, const struct stat& st, uint64_t folderKey = 0);
// The key of a folder of the mount from its path's parts ({} for the root).
uint64_t TreeFolderKey(const std::vector<std::string>& parts);

// How to list a folder of a mounted tree.
struct TreeFolder {
    int fd = -1;
    uint64_t device = 0;  // the mounted file system's
    bool root = false;
    uint64_t key = 0;  // TreeFolderKey of its path
    // The volume's label entry, which some file systems show in the root as
    // an empty file ("" when there is none).
    std::string label;
};

// Lists an open folder of the mounted tree: files and folders of that file
// system only (a link, a device node or another file system mounted inside
// are left out: none is a file of the card), "." and ".." first below the
// root as the FAT search gives them. Entries left out for their names are
// counted in unsafeNames. Empty when the folder cannot be read.
std::vector<FindData> ListTreeFolder(const TreeFolder& folder, size_t* unsafeNames);

}  // namespace platform
