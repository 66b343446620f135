#include "platform/drivesession.h"

#include <array>
#include <tuple>
#include <utility>

#include "platform/copy/contenthash.h"
#include "platform/exfat/exfatdrive.h"
#include "platform/exfat/label.h"
#include "platform/exfat/layout.h"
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
    const auto* s = dynamic_cast<const Search*>(search.get());
    return std::pair(s, s ? s->Current(session) : nullptr);
}

}  // namespace

DriveSession::DriveSession(char letter, std::unique_ptr<fat::MountedDrive> drive,
                           std::unique_ptr<exfat::ExfatDrive> exfat,
                           std::unique_ptr<MountedTree> tree)
    : m_letter(letter),
      m_drive(std::move(drive)),
      m_exfat(std::move(exfat)),
      m_tree(std::move(tree)),
      m_token(std::make_shared<char>(0)),
      m_claims(std::make_unique<fat::ClusterClaims>()) {}

// A failed flush here has nobody left to tell; Flush reports it.
DriveSession::~DriveSession() {
    std::ignore = Flush();
}

Result<void, FileError> DriveSession::Flush() {
    if (!m_unflushed) return {};
    m_unflushed = false;
    if (m_tree) return m_tree->Sync();
    if (m_exfat) {
        auto flushed = m_exfat->Flush();
        if (!flushed) return flushed;
    } else if (!m_drive->volume().source().Flush()) {
        return FileError::DeviceIo;
    }
    m_unwrittenDeletes = 0;
    return {};
}

bool DriveSession::WritesHeld() const {
    return m_exfat ? m_exfat->writesHeld() : m_drive->volume().writesHeld();
}

Result<void, FileError> DriveSession::Counted(Result<void, FileError> deleted) {
    if (deleted) m_unwrittenDeletes = WritesHeld() ? m_unwrittenDeletes + 1 : 0;
    return deleted;
}

Result<std::unique_ptr<DriveSession>, FileError> DriveSession::Open(const DriveMap& map,
                                                                    char letter,
                                                                    VolumeAccess access) {
    const std::optional<char> upper = DriveMap::DriveLetter(letter);
    if (!upper) return FileError::NoDrive;
    std::unique_ptr<fat::MountedDrive> fatDrive;
    std::unique_ptr<exfat::ExfatDrive> exfatDrive;
    auto drive = fat::MountedDrive::Open(map, *upper, access);
    if (drive) {
        fatDrive = std::move(*drive);
    } else if (drive.error() == FileError::NotFat) {
        auto other = exfat::ExfatDrive::Open(map, *upper, access);
        if (!other) return other.error();
        exfatDrive = std::move(*other);
    } else {
        return drive.error();
    }
    std::unique_ptr<MountedTree> tree;
    if (access == VolumeAccess::Read) {
        if (const std::string point = map.VolumeMountPoint(*upper); !point.empty()) {
            auto opened =
                MountedTree::Open(point, exfatDrive ? exfat::ReadLabel(exfatDrive->volume())
                                                    : fat::ReadRootLabel(fatDrive->volume()));
            if (!opened) return opened.error();
            tree = std::move(*opened);
        }
    }
    return std::unique_ptr<DriveSession>(
        new DriveSession(*upper, std::move(fatDrive), std::move(exfatDrive), std::move(tree)));
}

SearchHandle DriveSession::FindFirst(const std::string& pattern, FindData& found) {
    auto folder = fat::ParseSearchPattern(pattern);
    if (!folder || folder->letter != m_letter) return SearchHandle();
    if (m_tree) return m_tree->Search(folder->parts, found, m_token, &m_unsafeNames);
    if (m_exfat) return m_exfat->FindFirst(folder->parts, found, m_token, &m_unsafeNames);
    return SearchFolder(m_drive->volume(), *folder, found, m_token, &m_unsafeNames);
}

Result<CopyReport, FileError> DriveSession::CopyFound(const SearchHandle& search,
                                                      const std::string& destination,
                                                      bool failIfExists, CopyBatch* batch) {
    if (m_tree) {
        const auto [tree, entry] = CurrentOf<TreeSearch>(search, m_token);
        if (!entry) return FileError::NotFound;
        return m_tree->Copy(*tree, *entry, destination, failIfExists, batch);
    }
    if (m_exfat) {
        const auto [exfatSearch, item] = CurrentOf<exfat::ExfatSearch>(search, m_token);
        if (!item) return FileError::NotFound;
        return m_exfat->CopyFound(*item, exfatSearch->folder().SlotOffset(item->firstSlot),
                                  destination, failIfExists, batch);
    }
    const auto [fatSearch, item] = CurrentOf<FatSearch>(search, m_token);
    if (!item) return FileError::NotFound;
    auto unshared = ZLV_TRY(
        m_claims->Claim(m_drive->volume(), *item, fatSearch->folder().SlotOffset(item->shortSlot)));
    if (unshared >= item->size) {
        return fat::CopyItem(m_drive->volume(), *item, destination, failIfExists, batch);
    }
    // Only the clusters no earlier file took: never complete, so never deleted.
    fat::DirItem head = *item;
    head.size = static_cast<uint32_t>(unshared);
    auto copied = fat::CopyItem(m_drive->volume(), head, destination, failIfExists, batch);
    if (copied) {
        copied->complete = false;
        copied->verified = false;
        copied->shared = true;
    }
    return copied;
}

bool DriveSession::SharesData(uint64_t entryOffset) const {
    return m_exfat ? m_exfat->SharesData(entryOffset) : m_claims->Shared(entryOffset);
}

Result<uint64_t, FileError> DriveSession::Identity() {
    fat::BlockSource& source = m_exfat ? m_exfat->volume().source() : m_drive->volume().source();
    std::array<uint8_t, 512> boot{};
    if (!ReadExact(source, 0, boot.data(), boot.size())) return FileError::DeviceIo;
    if (m_exfat) exfat::ClearVolatileFields(boot.data());
    fat::ContentHash digest;
    const uint64_t size = source.size();
    digest.Update(reinterpret_cast<const uint8_t*>(&size), sizeof size);
    digest.Update(boot.data(), boot.size());
    return digest.Final();
}

Result<void, FileError> DriveSession::DeleteFound(const SearchHandle& search) {
    if (m_tree) {
        const auto [tree, entry] = CurrentOf<TreeSearch>(search, m_token);
        if (!entry) return FileError::NotFound;
        m_unflushed = true;
        return m_tree->Delete(*tree, *entry);
    }
    if (m_exfat) {
        const auto [exfatSearch, item] = CurrentOf<exfat::ExfatSearch>(search, m_token);
        if (!item) return FileError::NotFound;
        m_unflushed = true;
        return Counted(m_exfat->DeleteFound(*exfatSearch, *item));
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
    if (m_exfat) return m_exfat->CopyPath(parsed->parts, destination, failIfExists);
    return fat::CopyPath(m_drive->volume(), parsed->parts, destination, failIfExists);
}

Result<void, FileError> DriveSession::DeleteFile(const std::string& path) {
    auto parsed = fat::ParseDrivePath(path);
    if (!parsed || parsed->letter != m_letter) return FileError::NotFound;
    m_unflushed = true;
    if (m_exfat) return Counted(m_exfat->DeletePath(parsed->parts));
    return Counted(fat::DeletePath(m_drive->volume(), parsed->parts));
}

Result<void, FileError> DriveSession::SetLabel(const std::string& label) {
    if (m_exfat) return m_exfat->SetLabel(label);
    auto encoded = ZLV_TRY(fat::EncodeLabel(label));
    ZLV_TRY(fat::WriteLabel(m_drive->volume(), encoded));
    return {};
}

}  // namespace platform
