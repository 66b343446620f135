#include "platform/files/volumequery.h"

#include <cctype>
#include <cerrno>
#include <optional>

#include <fcntl.h>

#include "platform/block/blkidprobe.h"
#include "platform/fatwrite/fatidentity.h"
#include "platform/sys/uniquefd.h"
#include "platform/text/codepage.h"
#include "platform/text/utf16.h"
#include "platform/udisks/udisksblock.h"
#include "platform/udisks/udisksopen.h"

namespace platform {
namespace {

// blkid's type names as Windows reports the file systems.
std::string WindowsName(const std::string& type, const std::string& version) {
    if (type == "vfat" || type == "msdos") return version == "FAT32" ? "FAT32" : "FAT";
    if (type == "exfat") return "exFAT";
    if (type == "iso9660") return "CDFS";
    std::string upper = type;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The low 32 bits of the hexadecimal digits of a blkid UUID ("1234-ABCD",
// NTFS's 16 digits): the last eight digits.
uint32_t SerialFromUuid(const std::string& uuid) {
    uint32_t serial = 0;
    for (char c : uuid) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            uint32_t digit = std::isdigit(static_cast<unsigned char>(c))
                                 ? static_cast<uint32_t>(c - '0')
                                 : static_cast<uint32_t>(std::tolower(c) - 'a' + 10);
            serial = serial << 4 | digit;
        }
    }
    return serial;
}

VolumeDescription FromBlkid(const BlkidProbe& probe, const std::string& type) {
    VolumeDescription d;
    d.fileSystem = WindowsName(type, probe.Value("VERSION").value_or(""));
    d.label = probe.Value("LABEL").value_or("");
    d.serial = SerialFromUuid(probe.Value("UUID").value_or(""));
    // blkid hands a FAT label over as the bytes on the medium.
    if (type == "vfat" || type == "msdos") d.label = Cp932ToUtf8(d.label);
    return d;
}

// What udisks2 probed of the volume, for a user who may not read the device.
Result<VolumeDescription, DeviceError> QueryThroughUdisks(const DriveMap& map, char letter) {
    const std::optional<UdisksBlockId> id = UdisksBlockIdOf(map.VolumeDeviceNumber(letter));
    if (!id) return DeviceError::Access;
    if (id->type.empty()) return DeviceError::Unrecognised;
    VolumeDescription d;
    d.fileSystem = WindowsName(id->type, id->version);
    d.serial = SerialFromUuid(id->uuid);
    // A label that is no UTF-8 came over as the bytes on the medium.
    d.label = Utf8ToUtf16(id->label) ? id->label : Cp932ToUtf8(id->label);
    return d;
}

}  // namespace

Result<VolumeDescription, DeviceError> QueryVolume(const DriveMap& map, char letter) {
    auto window = ZLV_TRY(map.Resolve(letter));
    Result<UniqueFd, int> opened = OpenDeviceNode(window.path, O_RDONLY | O_CLOEXEC);
    if (!opened) {
        const DeviceError error = DeviceErrorFromErrno(opened.error());
        if (!window.isBlockDevice || error != DeviceError::Access) return error;
        return QueryThroughUdisks(map, letter);
    }
    const UniqueFd& fd = opened.value();
    BlkidProbe probe(fd.get(), window.offset, window.length);
    if (!probe.valid()) return DeviceError::Io;
    blkid_probe_enable_partitions(probe.get(), 0);
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL |
                                                       BLKID_SUBLKS_UUID | BLKID_SUBLKS_VERSION);
    // Ambivalent content (two signatures) is not guessed at.
    if (blkid_do_safeprobe(probe.get()) != 0) return DeviceError::Unrecognised;
    std::optional<std::string> type = probe.Value("TYPE");
    if (!type || type->empty()) return DeviceError::Unrecognised;
    if (*type == "vfat" || *type == "msdos") {
        if (std::optional<VolumeDescription> fat = ReadFatIdentity(fd.get(), window)) return *fat;
    }
    return FromBlkid(probe, *type);
}

}  // namespace platform
