/*
 * Formats volume serials for display and tests file system names.
 */
#include "drives/volumeidentity.h"

#include <cstdio>

std::string SerialText(uint32_t serial) {
    char text[16];
    std::snprintf(text, sizeof text, "%.4X-%.4X", static_cast<unsigned>(serial >> 16),
                  static_cast<unsigned>(serial & 0xFFFF));
    return text;
}

bool IsFatFileSystem(const std::string& name, bool exfatAccepted) {
    // The prefix test lets FAT32 through; exFAT does not begin with "FAT" and needs its own.
    return name.compare(0, 3, "FAT") == 0 || (exfatAccepted && name == "exFAT");
}
