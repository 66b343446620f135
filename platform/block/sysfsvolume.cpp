#include "platform/block/sysfsvolume.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/block/sysfs.h"

namespace platform {
namespace {

// sysfs counts sizes and starts in 512-byte units, whatever the sector size.
constexpr uint64_t kSysfsSector = 512;
// The kernel shows an extended partition as its first sector or two only.
constexpr uint64_t kExtendedSectors = 2;

uint64_t Number(const std::string& text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

uint64_t NumberOf(uint64_t device, const char* name) {
    return Number(SysfsValue(device, name));
}

// The partition of the disk with the lowest number that holds a volume; 0 for none.
uint64_t FirstPartition(uint64_t disk) {
    uint64_t first = 0;
    uint64_t firstNumber = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(SysfsBlockPath(disk), ec)) {
        std::ifstream in(entry.path() / "dev");
        std::string numbers;
        if (!std::getline(in, numbers)) continue;
        const uint64_t part = ParseDeviceNumber(numbers);
        const uint64_t number = NumberOf(part, "partition");
        if (part == 0 || number == 0 || NumberOf(part, "size") <= kExtendedSectors) continue;
        if (first == 0 || number < firstNumber) {
            first = part;
            firstNumber = number;
        }
    }
    return first;
}

}  // namespace

std::optional<SysfsVolume> SysfsVolumeOf(uint64_t device) {
    if (device == 0 || SysfsValue(device, "dev").empty()) return std::nullopt;
    SysfsVolume volume;
    volume.device = device;
    volume.length = NumberOf(device, "size") * kSysfsSector;
    const bool partition = !SysfsValue(device, "partition").empty();
    // A partition's queue is its disk's.
    const uint64_t sector =
        NumberOf(device, partition ? "../queue/logical_block_size" : "queue/logical_block_size");
    if (sector != 0) volume.sectorSize = static_cast<uint32_t>(sector);
    if (partition) return volume;
    if (const uint64_t part = FirstPartition(device)) {
        volume.device = part;
        volume.offset = NumberOf(part, "start") * kSysfsSector;
        volume.length = NumberOf(part, "size") * kSysfsSector;
    }
    return volume;
}

}  // namespace platform
