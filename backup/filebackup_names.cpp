#include "backup/filebackup_names.h"

#include <cstdio>

#include "drives/volumeidentity.h"
#include "platform/clock.h"

bool IsSafePathComponent(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string LabelFolderName(const std::string& label) {
    if (label.empty()) return "[No Name]";
    if (IsSafePathComponent(label)) return label;
    std::string safe = label;
    for (char& c : safe) {
        if (c == '/' || c == '\\' || c == '\0' || c == '.') c = '_';
    }
    return safe;
}

std::string VolumeBackupFolder(const std::string& root, const std::string& label, uint32_t serial) {
    return root + "/" + LabelFolderName(label) + "/" + SerialText(serial);
}

std::string TimeFolderName(const platform::LocalTime& when) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4d%.2d%.2d-%.2d%.2d%.2d", when.year, when.month, when.day,
                  when.hour, when.minute, when.second);
    return text;
}
