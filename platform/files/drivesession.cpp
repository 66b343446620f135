#include "platform/files/drivesession.h"

#include <tuple>
#include <utility>

#include "platform/exfatwrite/label.h"
#include "platform/fatcopy/mounteddrive.h"
#include "platform/fatwrite/label.h"
#include "platform/files/drivepath.h"
#include "platform/files/exfatfiles.h"
#include "platform/files/fatfiles.h"
#include "platform/files/treefiles.h"
#include "platform/files/volumequery.h"
#include "platform/sys/digest.h"
#include "platform/tree/mountedtree.h"

namespace platform {
namespace {

// The engine for what the volume holds, FAT or exFAT, and its root's label.
Result<std::unique_ptr<VolumeFiles>, FileError> OpenEngine(const DriveMap& map, char letter,
                                                           VolumeAccess access,
                                                           std::string& label) {
    auto fatDrive = fat::MountedDrive::Open(map, letter, access);
    if (fatDrive) {
        label = fat::ReadRootLabel((*fatDrive)->volume());
        return std::unique_ptr<VolumeFiles>(new FatFiles(std::move(*fatDrive)));
    }
    if (fatDrive.error() != FileError::NotFat) return fatDrive.error();
    auto drive = ZLV_TRY(exfat::ExfatDrive::Open(map, letter, access));
    label = exfat::ReadLabel(drive->volume());
    return std::unique_ptr<VolumeFiles>(new ExfatFiles(std::move(drive)));
}

// A card put in the place of another shows as another digest of its size,
// file system, serial and label.
uint64_t DescribedIdentity(const VolumeDescription& d, uint64_t length) {
    StreamDigest digest;
    digest.Update(reinterpret_cast<const uint8_t*>(&length), sizeof length);
    digest.Update(reinterpret_cast<const uint8_t*>(&d.serial), sizeof d.serial);
    for (const std::string* text : {&d.fileSystem, &d.label}) {
        // Each text with its end, so that no two pairs run together alike.
        digest.Update(reinterpret_cast<const uint8_t*>(text->c_str()), text->size() + 1);
    }
    return digest.Final().low;
}

// The mounted tree for a user who may not read the device: its identity and
// label are what udisks2 tells of the volume.
Result<std::unique_ptr<VolumeFiles>, FileError> OpenUnreadTree(const DriveMap& map, char letter,
                                                               const std::string& point) {
    auto window = map.Resolve(letter);
    auto described = QueryVolume(map, letter);
    if (!window || !described) return FileError::NoDrive;
    auto tree = ZLV_TRY(MountedTree::Open(point, described->label));
    const uint64_t identity = DescribedIdentity(*described, window->length);
    return std::unique_ptr<VolumeFiles>(new TreeFiles(identity, std::move(tree)));
}

// The way into the volume's files, chosen once for the session.
Result<std::unique_ptr<VolumeFiles>, FileError> OpenVolumeFiles(const DriveMap& map, char letter,
                                                                VolumeAccess access) {
    std::string label;
    auto opened = OpenEngine(map, letter, access, label);
    const std::string point =
        access == VolumeAccess::Read ? map.VolumeMountPoint(letter) : std::string();
    // The device refused to us, a file system that has it mounted still shows it.
    if (!opened && opened.error() == FileError::NoDrive && !point.empty()) {
        return OpenUnreadTree(map, letter, point);
    }
    auto engine = ZLV_TRY(std::move(opened));
    if (point.empty()) return engine;
    auto tree = ZLV_TRY(MountedTree::Open(point, label));
    return std::unique_ptr<VolumeFiles>(new TreeFiles(std::move(engine), std::move(tree)));
}

}  // namespace

DriveSession::DriveSession(char letter, std::unique_ptr<VolumeFiles> files)
    : m_letter(letter), m_files(std::move(files)), m_token(std::make_shared<char>(0)) {}

// A failed flush here has nobody left to tell; Flush reports it.
DriveSession::~DriveSession() {
    std::ignore = Flush();
}

Result<std::unique_ptr<DriveSession>, FileError> DriveSession::Open(const DriveMap& map,
                                                                    char letter,
                                                                    VolumeAccess access) {
    const std::optional<char> upper = DriveMap::DriveLetter(letter);
    if (!upper) return FileError::NoDrive;
    auto files = ZLV_TRY(OpenVolumeFiles(map, *upper, access));
    return std::unique_ptr<DriveSession>(new DriveSession(*upper, std::move(files)));
}

Result<void, FileError> DriveSession::Flush() {
    if (!m_unflushed) return {};
    m_unflushed = false;
    return m_files->Flush();
}

SearchHandle DriveSession::FindFirst(const std::string& pattern, FindData& found) {
    auto folder = ParseSearchPattern(pattern);
    if (!folder || folder->letter != m_letter) return SearchHandle();
    return m_files->Search(folder->parts, found, m_token, m_unsafeNames);
}

bool DriveSession::FindNext(const SearchHandle& search, FindData& found) const {
    return search && search->Next(found);
}

const DriveSearch* DriveSession::Own(const SearchHandle& search) const {
    return search && search->MadeIn(m_token) ? search.get() : nullptr;
}

Result<CopyReport, FileError> DriveSession::CopyFound(const SearchHandle& search,
                                                      const std::string& destination,
                                                      bool failIfExists, CopyBatch* batch) {
    const DriveSearch* own = Own(search);
    if (own == nullptr) return FileError::NotFound;
    return m_files->Copy(*own, destination, failIfExists, batch);
}

Result<void, FileError> DriveSession::DeleteFound(const SearchHandle& search) {
    const DriveSearch* own = Own(search);
    if (own == nullptr) return FileError::NotFound;
    m_unflushed = true;
    return m_files->Delete(*own);
}

Result<void, FileError> SetVolumeLabelA(const DriveMap& map, char letter,
                                        const std::string& label) {
    // A label that neither engine could write is refused before the drive is opened.
    if (auto fatLabel = fat::EncodeLabel(label); !fatLabel) ZLV_TRY(exfat::EncodeLabel(label));
    auto session = ZLV_TRY(DriveSession::Open(map, letter, VolumeAccess::Write));
    return session->SetLabel(label);
}

}  // namespace platform
