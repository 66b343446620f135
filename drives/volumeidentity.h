#pragma once

#include <cstdint>
#include <string>

// One snapshot of what is in a drive.
struct VolumeIdentity {
    int32_t present = 0;
    uint32_t serial = 0xFFFFFFFF;
    std::string label;
    std::string fileSystem;
};

// "%.4X-%.4X" of the upper and lower 16 bits.
std::string SerialText(uint32_t serial);

// FAT, FAT12, FAT16 and FAT32, and exFAT where it is accepted: the file
// systems the backups and writes serve.
bool IsFatFileSystem(const std::string& name, bool exfatAccepted);
// What the user is told when a drive holds another file system.
constexpr const char* kNotFatText = "FAT系フォーマット以外処理できません";
