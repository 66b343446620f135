/*
 * Encodes, writes and reads the label of a FAT volume, which is kept both as a root directory
 * entry and as a field of the boot sector. EncodeLabel turns UTF-8 text into the 11 stored bytes
 * or nullopt, and WriteLabel takes that result to both places. ReadRootLabel goes the other way
 * and looks at the root entry alone.
 */
#include "platform/fatwrite/label.h"

#include <cstring>
#include <string_view>

#include "platform/fatdir/fattime.h"
#include "platform/fatwrite/rootgrowth.h"
#include "platform/text/asciifold.h"
#include "platform/text/codepage.h"

namespace platform::fat {
namespace {

constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";
constexpr RawName kNoName = {'N', 'O', ' ', 'N', 'A', 'M', 'E', ' ', ' ', ' ', ' '};

bool AllowedAscii(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b != 0x7F && kForbidden.find(c) == std::string_view::npos;
}

DirEntry LabelEntry(const RawName& name) {
    // Zeroed first, so the fields not set below, such as cluster and size, stay 0.
    DirEntry e{};
    std::memcpy(e.name, name.data(), name.size());
    // A first byte of 0xE5 marks a deleted entry, so a name that begins with it needs another
    // stored form; ReadRootLabel turns it back.
    e.name[0] = StoredFirstByte(e.name[0]);
    e.attributes = kVolumeLabel;
    FatStamp now = NowAsFatStamp();
    Store16(e.writeDate, now.date);
    Store16(e.writeTime, now.time);
    return e;
}

Result<void, FileError> WriteEntry(FatVolume& volume, uint64_t offset, const DirEntry& e) {
    return WriteFully(volume.source(), offset, &e, sizeof e);
}

Result<void, FileError> WriteRootEntry(FatVolume& volume, const std::optional<RawName>& label) {
    auto root = ZLV_TRY(volume.ReadDirectory(volume.Root()));
    if (root.label) {
        uint64_t at = root.image.SlotOffset(root.label->slot);
        if (!label) {
            // One byte is enough to delete the entry; its other bytes stay as they were.
            ZLV_TRY(WriteFully(volume.source(), at, &kEntryDeleted, 1));
            return {};
        }
        return WriteEntry(volume, at, LabelEntry(*label));
    }
    if (!label) return {};
    if (root.freeSlot) {
        return WriteEntry(volume, root.image.SlotOffset(*root.freeSlot), LabelEntry(*label));
    }
    // On a full FAT12/16 root this fails with VolumeFull, and WriteLabel then returns before the
    // boot sector is touched.
    auto grown = ZLV_TRY(GrowRoot(volume, root.image));
    return WriteEntry(volume, grown, LabelEntry(*label));
}

// BS_VolLab in the boot sector and, on FAT32, in its backup when that is a true copy.
Result<void, FileError> WriteBootLabel(FatVolume& volume, const RawName& name) {
    const Layout& l = volume.layout();
    if (!l.hasBootLabel) return {};
    BootSector boot;
    ZLV_TRY(ReadFully(volume.source(), 0, &boot, sizeof boot));
    BootSector backup;
    // The comparison must come before the new name is copied into boot, or a true backup would no
    // longer match. A backup that differs or cannot be read is left alone.
    bool mirror = l.backupBootOffset != 0 &&
                  ReadExact(volume.source(), l.backupBootOffset, &backup, sizeof backup) &&
                  // The sectors' bytes as read, not their fields.
                  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
                  std::memcmp(&boot, &backup, sizeof boot) == 0;
    std::memcpy(TailOf(boot, l.type).volumeLabel, name.data(), name.size());
    ZLV_TRY(WriteFully(volume.source(), 0, &boot, sizeof boot));
    if (mirror) ZLV_TRY(WriteFully(volume.source(), l.backupBootOffset, &boot, sizeof boot));
    return {};
}

}  // namespace

Result<std::optional<RawName>, FileError> EncodeLabel(const std::string& utf8) {
    std::string text = utf8;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return std::optional<RawName>();
    for (char& c : text) {
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are left for the code page
        // conversion to judge.
        if (static_cast<unsigned char>(c) < 0x80 && !AllowedAscii(c)) return FileError::UnsafeName;
        c = UpperAscii(c);
    }
    std::optional<std::string> cp932 = Utf8ToCp932(text);
    // The limit counts encoded bytes, not characters: five two-byte characters take 10 bytes and
    // get one space of padding, six take 12 and are refused.
    if (!cp932 || cp932->size() > 11) return FileError::UnsafeName;
    RawName name;
    name.fill(' ');
    std::memcpy(name.data(), cp932->data(), cp932->size());
    return std::optional<RawName>(name);
}

Result<void, FileError> WriteLabel(FatVolume& volume, const std::optional<RawName>& label) {
    ZLV_TRY(WriteRootEntry(volume, label));
    ZLV_TRY(WriteBootLabel(volume, label ? *label : kNoName));
    return FlushFully(volume.source());
}

std::string ReadRootLabel(FatVolume& volume) {
    auto root = volume.ReadDirectory(volume.Root());
    if (!root || !root->label) return {};
    std::string raw(root->label->name.begin(), root->label->name.end());
    raw[0] = static_cast<char>(NameFirstByte(static_cast<uint8_t>(raw[0])));
    // For a name of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    raw.erase(raw.find_last_not_of(' ') + 1);
    return Cp932ToUtf8(raw);
}

}  // namespace platform::fat
