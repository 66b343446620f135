#pragma once

#include <cstdint>

namespace platform {
class DriveMap;
}

// Stores the serial in BS_VolID of the drive's boot sector (and of a FAT32
// volume's backup boot sector) through the raw device, read first and written
// back whole; true once it is on the medium. Nothing is written when the read
// fails or finds no FAT boot sector.
bool WriteVolumeSerial(const platform::DriveMap& drives, int driveIndex, uint32_t serial);
