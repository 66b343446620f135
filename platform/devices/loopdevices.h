#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The loop devices that show this host file from its first byte on (as sysfs
// under `sysBlock` lists them), by the file's identity, not its name: a drive
// entry to an image file reaches the same volume as their mounts do.
std::vector<uint64_t> LoopDevicesOver(const std::string& file,
                                      const std::string& sysBlock = "/sys/block");

}  // namespace platform
