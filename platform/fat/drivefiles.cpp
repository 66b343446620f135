#include "platform/drivefiles.h"

#include "platform/fat/deletion.h"
#include "platform/fat/drivepath.h"
#include "platform/fat/fattime.h"
#include "platform/fat/filereader.h"
#include "platform/fat/hostcopy.h"
#include "platform/fat/label.h"
#include "platform/fat/mounteddrive.h"

namespace platform {
namespace {

// The drive's volume mounted and the file named by path found on it.
struct OpenedFile {
    std::unique_ptr<fat::MountedDrive> drive;
    fat::Located file;
};

Result<OpenedFile, FileError> OpenFile(const std::string& path, VolumeAccess access) {
    auto parsed = fat::ParseDrivePath(path);
    if (!parsed || parsed->parts.empty()) return FileError::NotFound;
    auto drive = fat::MountedDrive::Open(parsed->letter, access);
    if (!drive) return drive.error();
    auto found = (*drive)->volume().Find(parsed->parts);
    if (!found) return found.error();
    if (found->item().isDirectory()) return FileError::NotFound;
    return OpenedFile{std::move(*drive), std::move(*found)};
}

// Streams the file into the host copy and puts it in place.
Result<fat::ReadOutcome, FileError> WriteCopy(OpenedFile& source, fat::HostCopy& copy) {
    const fat::DirItem& item = source.file.item();
    auto read = fat::ReadFileData(
        source.drive->volume(), item,
        [&copy](const uint8_t* data, size_t len) { return copy.Write(data, len); });
    if (!read) return read.error();
    if (read->stopped) return FileError::HostIo;
    auto committed = copy.Commit(fat::FatStampToEpoch(item.writeDate, item.writeTime),
                                 item.attributes & fat::kReadOnly);
    if (!committed) return committed.error();
    return read;
}

}  // namespace

Result<CopyReport, FileError> CopyFileA(const std::string& source, const std::string& destination,
                                        bool failIfExists) {
    auto opened = OpenFile(source, VolumeAccess::Read);
    if (!opened) return opened.error();
    auto copy = fat::HostCopy::Begin(destination, failIfExists);
    if (!copy) return copy.error();
    auto written = WriteCopy(*opened, **copy);
    if (!written) return written.error();
    opened->drive.reset();
    auto digest = fat::DigestHostFile(destination);
    if (!digest) return digest.error();
    if (digest->hash != (*copy)->hash() || digest->bytes != written->bytes)
        return FileError::Mismatch;
    // A chain shorter than the recorded size gives a short copy: kept, but not verified.
    return CopyReport{written->bytes, written->complete};
}

Result<bool, FileError> DeleteFileA(const std::string& path) {
    auto opened = OpenFile(path, VolumeAccess::Write);
    if (!opened) return opened.error();
    return fat::DeleteFile(opened->drive->volume(), opened->file);
}

Result<bool, FileError> SetVolumeLabelA(char letter, const std::string& label) {
    auto encoded = fat::EncodeLabel(label);
    if (!encoded) return encoded.error();
    auto drive = fat::MountedDrive::Open(letter, VolumeAccess::Write);
    if (!drive) return drive.error();
    return fat::WriteLabel((*drive)->volume(), *encoded);
}

}  // namespace platform
