#include "drives/rootondrive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drives/workwindow.h"
#include "platform/devices/loopdevices.h"
#include "platform/devices/mountpoints.h"
#include "platform/drivemap.h"

namespace {

// The block devices that show the drive's volume: its own, or, for an entry
// to an image file, the loop devices over that file, whose mounts write it.
std::vector<uint64_t> DevicesOfDrive(const platform::DriveMap& drives, char letter) {
    if (const uint64_t own = drives.DeviceNumber(letter)) return {own};
    const std::optional<std::string> entry = drives.EntryPath(letter);
    return entry ? platform::LoopDevicesOver(*entry) : std::vector<uint64_t>();
}

}  // namespace

bool RefuseRootOnDrive(WorkWindow& window, int index) {
    const std::string root = window.Options().backupRoot;
    const char letter = static_cast<char>('A' + index);
    bool onDrive = false;
    for (const uint64_t device : DevicesOfDrive(window.Drives(), letter)) {
        onDrive = onDrive || platform::PathOnDevice(root, device);
    }
    if (!onDrive) return false;
    window.MessageBox(std::string("バックアップルートフォルダ ") + root + " はドライブ '" + letter +
                      "' のメディア上にあります。\r\nドライブ '" + letter +
                      "' のバックアップを行いませんでした");
    return true;
}
