/*
 * Turns a volume's label and serial, and a local time, into backup folder names; the label passes
 * the same path component test that is offered for single names, while the root is joined
 * unchecked.
 */
#include "backup/filebackup_names.h"

#include <cstdio>

#include "drives/volumeidentity.h"
#include "platform/sys/clock.h"

namespace {

// Separators, and control characters, which would make a folder name that
// breaks lines and listings.
bool IsUnsafeNameByte(char c) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters.
    const auto b = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || b < 0x20 || b == 0x7F;
}

}  // namespace

bool IsSafePathComponent(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (IsUnsafeNameByte(c)) return false;
    }
    return true;
}

std::string LabelFolderName(const std::string& label) {
    if (label.empty()) return "[No Name]";
    if (IsSafePathComponent(label)) return label;
    std::string safe = label;
    for (char& c : safe) {
        // Dots go too, so ".." becomes "__"; "A.B" never gets here, but "A/B.C" becomes "A_B_C".
        if (IsUnsafeNameByte(c) || c == '.') c = '_';
    }
    return safe;
}

std::string VolumeFolderName(const std::string& label, uint32_t serial) {
    return LabelFolderName(label) + "/" + SerialText(serial);
}

std::string VolumeBackupFolder(const std::string& root, const std::string& label, uint32_t serial) {
    return root + "/" + VolumeFolderName(label, serial);
}

std::string TimeFolderName(const platform::LocalTime& when) {
    char text[64];
    // Zero padding makes names sort by time: 5 March 2024, 07:08:09 gives "20240305-070809".
    std::snprintf(text, sizeof text, "%.4d%.2d%.2d-%.2d%.2d%.2d", when.year, when.month, when.day,
                  when.hour, when.minute, when.second);
    return text;
}
