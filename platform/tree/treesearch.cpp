/*
 * Reads a mounted folder once into a list of entries, which the search then hands out one by one,
 * so files deleted meanwhile do not disturb its position. Entries are built from stat data taken
 * without following links. Files are identified by an FNV-1a key chained from the root through the
 * folder names to their own, folders by their inode.
 */
#include "platform/tree/treesearch.h"

#include <algorithm>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fatdir/names.h"

namespace platform {
namespace {

// Closes the listing's own descriptor, a duplicate of the folder's.
struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

FindData DotEntry(const char* name) {
    FindData d;
    d.name = name;
    d.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return d;
}

// Deleting it would take the card's label, and the folder of its backups, away.
bool IsLabelEntry(const TreeFolder& folder, std::string_view name, const struct stat& st) {
    return folder.root && !folder.label.empty() && name == folder.label && S_ISREG(st.st_mode) &&
           st.st_size == 0;
}

// FNV-1a, carried on from `key` over a separator and the name.
uint64_t KeyWith(uint64_t key, std::string_view name) {
    constexpr uint64_t kPrime = 0x100000001B3u;
    // The separator keeps the paths {"ab", "c"} and {"a", "bc"} from hashing the same bytes.
    key = (key ^ '/') * kPrime;
    for (const char c : name) key = (key ^ static_cast<uint8_t>(c)) * kPrime;
    return key;
}

constexpr uint64_t kRootKey = 0xCBF29CE484222325u;  // FNV-1a's offset basis

}  // namespace

uint64_t TreeFolderKey(const std::vector<std::string>& parts) {
    uint64_t key = kRootKey;
    for (const std::string& part : parts) key = KeyWith(key, part);
    return key;
}

bool TreeSearch::Next(FindData& found) {
    // At the end `found` is left as it was.
    if (m_next >= m_entries.size()) return false;
    found = m_entries[m_next++];
    return true;
}

FindData TreeEntryOf(const char* name, const struct stat& st, uint64_t folderKey) {
    FindData d;
    d.name = name;
    const bool folder = S_ISDIR(st.st_mode);
    if (folder) d.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if ((st.st_mode & S_IWUSR) == 0) d.attributes |= FILE_ATTRIBUTE_READONLY;
    d.size = folder ? 0 : static_cast<uint64_t>(st.st_size);
    d.lastWriteTime = st.st_mtime;
    if (folder) {
        // The inode is cut to 32 bits here; entryOffset holds it whole.
        d.firstCluster = static_cast<uint32_t>(st.st_ino);
        d.entryOffset = st.st_ino;
    } else {
        // The key depends on the path alone, not on the inode; a hash of 0 is raised to 1, so no
        // file has offset 0.
        d.entryOffset = std::max<uint64_t>(KeyWith(folderKey, name), 1);
    }
    return d;
}

std::vector<FindData> ListTreeFolder(const TreeFolder& folder, size_t* unsafeNames) {
    std::vector<FindData> entries;
    // closedir closes the descriptor it reads from, so the listing gets a duplicate and folder.fd
    // stays open for fstatat. The two share one read position, so folder.fd must still stand at
    // the folder's start.
    const int own = fcntl(folder.fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return entries;
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(own));
    if (!dir) {
        // A failed fdopendir does not take the descriptor over.
        close(own);
        return entries;
    }
    if (!folder.root) {
        entries.push_back(DotEntry("."));
        entries.push_back(DotEntry(".."));
    }
    while (const dirent* e = readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // An entry that vanished since readdir is passed over, and the listing goes on.
        if (fstatat(folder.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Leaves out links, devices, fifos and folders where another file system is mounted.
        if (st.st_dev != folder.device || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) continue;
        if (IsLabelEntry(folder, name, st)) continue;
        if (!fat::IsSafeName(name)) {
            // Only entries that would otherwise be listed get this far, so the count is of names
            // really left out.
            if (unsafeNames != nullptr) ++*unsafeNames;
            continue;
        }
        entries.push_back(TreeEntryOf(e->d_name, st, folder.key));
    }
    return entries;
}

}  // namespace platform
