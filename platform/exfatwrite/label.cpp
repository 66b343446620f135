/*
 * Checks, writes and reads the volume label, an entry in the root directory. EncodeLabel turns
 * text into UTF-16 units, with an empty optional meaning that the label is to be removed, and
 * WriteLabel takes that result. WriteLabel ends with a Flush, which also puts out whatever else
 * the volume held.
 */
#include "platform/exfatwrite/label.h"

#include <cstring>
#include <string_view>

#include "platform/text/utf16.h"

namespace platform::exfat {
namespace {

bool LabelUnit(char16_t u) {
    constexpr std::u16string_view kRefused = u"\"*/:<>?\\|";
    return u >= 0x20 && u != 0x7F && kRefused.find(u) == std::u16string_view::npos;
}

}  // namespace

Result<std::optional<std::u16string>, FileError> EncodeLabel(const std::string& utf8) {
    if (utf8.empty()) return std::optional<std::u16string>();
    auto units = Utf8ToUtf16(utf8);
    // The limit counts UTF-16 units, so a character stored as a surrogate pair takes two.
    if (!units || units->size() > kLabelMaxUnits) return FileError::UnsafeName;
    for (char16_t u : *units) {
        if (!LabelUnit(u)) return FileError::UnsafeName;
    }
    return std::optional<std::u16string>(*units);
}

Result<void, FileError> WriteLabel(Volume& volume, const std::optional<std::u16string>& label) {
    auto root = ZLV_TRY(volume.ReadDirectory(volume.Root()));
    // An existing label is overwritten in place; the root is not grown to make room for a new one.
    std::optional<size_t> slot = root.label ? std::optional(root.label->slot) : root.freeSlot;
    if (!slot) {
        if (!label) return {};
        return FileError::VolumeFull;
    }
    // Nothing to remove, so return before BeginChange marks the volume dirty.
    if (!root.label && !label) return {};
    // Zeroed, so units past the label's end are 0: "ABC" gives a count of 3 and units at bytes 0,
    // 2 and 4.
    LabelEntry e{};
    // No label is an entry of no characters, as a freshly made volume has.
    e.type = kTypeLabel;
    if (label) {
        e.characterCount = static_cast<uint8_t>(label->size());
        for (size_t i = 0; i < label->size(); ++i) Store16(e.label + 2 * i, (*label)[i]);
    }
    const uint64_t at = root.image.SlotOffset(*slot);
    ZLV_TRY(volume.BeginChange(at, at + sizeof e));
    ZLV_TRY(platform::WriteFully(volume.source(), at, &e, sizeof e));
    return volume.Flush();
}

std::string ReadLabel(Volume& volume) {
    auto root = volume.ReadDirectory(volume.Root());
    // An unreadable root gives the same empty string as a volume without a label.
    if (!root || !root->label) return {};
    return Utf16ToUtf8(root->label->text);
}

}  // namespace platform::exfat
