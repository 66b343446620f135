/*
 * Keeps one drive open and carries out searches, copies, deletes and label changes on it. A
 * session works through the raw FAT volume in m_drive and, when the host has the drive mounted and
 * only reading was asked for, also through m_tree. Calls that take a search prefer the tree, while
 * those that take a path use the volume. A search carries m_token, so the session can tell its own
 * searches from others. Deletes set m_unflushed, which Flush or the destructor settles.
 */
#include "platform/drivesession.h"

#include <array>
#include <tuple>
#include <utility>

#include "platform/copy/digest.h"
#include "platform/fat/clusterclaims.h"
#include "platform/fat/deletion.h"
#include "platform/fat/drivepath.h"
#include "platform/fat/drivesearch.h"
#include "platform/fat/label.h"
#include "platform/fat/mounteddrive.h"
#include "platform/fat/volumefiles.h"
#include "platform/tree/mountedtree.h"

namespace platform {

namespace {

// The entry a search of `session` reported last, when it is a search of that form.
template <typename Search>
auto CurrentOf(const SearchHandle& search, const std::shared_ptr<const void>& session) {
    // The cast gives null for an empty handle or a search of the other form, and the entry is then
    // null too.
    const auto* s = dynamic_cast<const Search*>(search.get());
    return std::pair(s, s ? s->Current(session) : nullptr);
}

}  // namespace

// The searches hold m_token weakly. It expires with the session, after which none of them counts
// as made in an open one.
DriveSession::DriveSession(char letter, std::unique_ptr<fat::MountedDrive> drive,
                           std::unique_ptr<MountedTree> tree)
    : m_letter(letter),
      m_drive(std::move(drive)),
      m_tree(std::move(tree)),
      m_token(std::make_shared<char>(0)),
      m_claims(std::make_unique<fat::ClusterClaims>()) {}

// A failed flush here has nobody left to tell; Flush reports it.
DriveSession::~DriveSession() {
    // Runs before the members are destroyed, so the drive or tree is still there to be flushed.
    std::ignore = Flush();
}

Result<void, FileError> DriveSession::Flush() {
    if (!m_unflushed) return {};
    // Cleared before the attempt, so a flush that failed is not repeated by the destructor.
    m_unflushed = false;
    if (m_tree) return m_tree->Sync();
    if (!m_drive->volume().source().Flush()) return FileError::DeviceIo;
    // Reached only on success: after a failed flush the count still tells how many deletes may not
    // be on the device.
    m_unwrittenDeletes = 0;
    return {};
}

Result<void, FileError> DriveSession::Counted(Result<void, FileError> deleted) {
    // Counts up while the volume holds its writes back and falls to 0 once it does not. Three
    // deletes held back give 3. A failed delete leaves the count as it was.
    if (deleted) m_unwrittenDeletes = m_drive->volume().writesHeld() ? m_unwrittenDeletes + 1 : 0;
    return deleted;
}

Result<std::unique_ptr<DriveSession>, FileError> DriveSession::Open(const DriveMap& map,
                                                                    char letter,
                                                                    VolumeAccess access) {
    const std::optional<char> upper = DriveMap::DriveLetter(letter);
    if (!upper) return FileError::NoDrive;
    // The volume is opened even where a tree will be used, since the root label, Identity and the
    // path calls need it.
    auto drive = ZLV_TRY(fat::MountedDrive::Open(map, *upper, access));
    std::unique_ptr<MountedTree> tree;
    if (access == VolumeAccess::Read) {
        if (const std::string point = map.VolumeMountPoint(*upper); !point.empty()) {
            // When the drive has a mount point but the tree cannot be opened, the whole call
            // fails; it does not fall back to the raw volume.
            auto opened = ZLV_TRY(MountedTree::Open(point, fat::ReadRootLabel(drive->volume())));
            tree = std::move(opened);
        }
    }
    return std::unique_ptr<DriveSession>(
        new DriveSession(*upper, std::move(drive), std::move(tree)));
}

SearchHandle DriveSession::FindFirst(const std::string& pattern, FindData& found) {
    auto folder = fat::ParseSearchPattern(pattern);
    // A session serves one drive, so a pattern for another letter finds nothing.
    if (!folder || folder->letter != m_letter) return SearchHandle();
    if (m_tree) return m_tree->Search(folder->parts, found, m_token, &m_unsafeNames);
    return SearchFolder(m_drive->volume(), *folder, found, m_token, &m_unsafeNames);
}

Result<CopyReport, FileError> DriveSession::CopyFound(const SearchHandle& search,
                                                      const std::string& destination,
                                                      bool failIfExists, CopyBatch* batch) {
    if (m_tree) {
        const auto [tree, entry] = CurrentOf<TreeSearch>(search, m_token);
        // Also refuses a search from another session, whose entries may describe a different card.
        if (!entry) return FileError::NotFound;
        return m_tree->Copy(*tree, *entry, destination, failIfExists, batch);
    }
    const auto [fatSearch, item] = CurrentOf<FatSearch>(search, m_token);
    if (!item) return FileError::NotFound;
    // The owner is the offset of the short entry, as that differs between two entries even when
    // both point at the same first cluster.
    auto unshared = ZLV_TRY(
        m_claims->Claim(m_drive->volume(), *item, fatSearch->folder().SlotOffset(item->shortSlot)));
    // An empty file passes here as well, with 0 on both sides.
    if (unshared >= item->size) {
        return fat::CopyItem(m_drive->volume(), *item, destination, failIfExists, batch);
    }
    // Only the clusters no earlier file took: never complete, so never deleted.
    fat::DirItem head = *item;
    // Fits in 32 bits, being less than item->size. If 2 clusters of 4096 bytes of a 10000 byte
    // file are unclaimed, the copy gets 8192 bytes.
    head.size = static_cast<uint32_t>(unshared);
    auto copied = fat::CopyItem(m_drive->volume(), head, destination, failIfExists, batch);
    if (copied) {
        // The copy looks whole when measured against the shortened size, so the flags are
        // corrected here.
        copied->complete = false;
        copied->verified = false;
        copied->shared = true;
    }
    return copied;
}

bool DriveSession::SharesData(uint64_t entryOffset) const {
    // The answer can change for a file copied earlier, when a later one runs into its clusters, so
    // ask once all copies are made.
    return m_claims->Shared(entryOffset);
}

Result<uint64_t, FileError> DriveSession::Identity() {
    fat::BlockSource& source = m_drive->volume().source();
    std::array<uint8_t, 512> boot{};
    // The identity rests on the size and the first 512 bytes alone: two volumes equal in both get
    // the same one.
    if (!ReadExact(source, 0, boot.data(), boot.size())) return FileError::DeviceIo;
    StreamDigest digest;
    const uint64_t size = source.size();
    digest.Update(reinterpret_cast<const uint8_t*>(&size), sizeof size);
    digest.Update(boot.data(), boot.size());
    return digest.Final().low;
}

Result<void, FileError> DriveSession::DeleteFound(const SearchHandle& search) {
    if (m_tree) {
        const auto [tree, entry] = CurrentOf<TreeSearch>(search, m_token);
        if (!entry) return FileError::NotFound;
        // Set before the delete, because one that fails halfway may already have written
        // something.
        m_unflushed = true;
        return m_tree->Delete(*tree, *entry);
    }
    const auto [fatSearch, item] = CurrentOf<FatSearch>(search, m_token);
    if (!item) return FileError::NotFound;
    m_unflushed = true;
    return Counted(fat::DeleteItem(m_drive->volume(), fatSearch->folder(), *item));
}

Result<CopyReport, FileError> DriveSession::CopyFile(const std::string& path,
                                                     const std::string& destination,
                                                     bool failIfExists) {
    auto parsed = fat::ParseDrivePath(path);
    if (!parsed || parsed->letter != m_letter) return FileError::NotFound;
    // Goes straight to the volume without claiming clusters, so a copy by path plays no part in
    // SharesData.
    return fat::CopyPath(m_drive->volume(), parsed->parts, destination, failIfExists);
}

Result<void, FileError> DriveSession::DeleteFile(const std::string& path) {
    auto parsed = fat::ParseDrivePath(path);
    if (!parsed || parsed->letter != m_letter) return FileError::NotFound;
    // As in DeleteFound, set first so that a partial delete is flushed too.
    m_unflushed = true;
    return Counted(fat::DeletePath(m_drive->volume(), parsed->parts));
}

Result<void, FileError> DriveSession::SetLabel(const std::string& label) {
    // Text that cannot be a label ends the call here, before anything is written.
    auto encoded = ZLV_TRY(fat::EncodeLabel(label));
    ZLV_TRY(fat::WriteLabel(m_drive->volume(), encoded));
    return {};
}

}  // namespace platform
