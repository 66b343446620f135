#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/block/deviceerror.h"
#include "platform/ownwrites.h"
#include "platform/result.h"
#include "platform/volumewindow.h"

namespace platform {

// The drive map: a folder whose entry "E:" (letter case ignored) stands for
// drive E, as a symbolic link to a block device or image file, or as an image
// file itself. The folder is fixed when the map is made; nothing here looks at
// the current directory afterwards. Copies share one record of the program's
// own writes, so the watch of the folder can tell them from other writers'.
class DriveMap {
  public:
    static constexpr const char* kFolderName = "drives";
    // The map beside the settings file: the folder "drives" in `directory`.
    static DriveMap In(const std::string& directory);
    // A relative folder is taken from the directory current now.
    explicit DriveMap(std::string folder);

    const std::string& folder() const { return m_folder; }

    // 'A'..'Z' for a letter of either case, nothing for anything else.
    static std::optional<char> DriveLetter(char c);
    // The drive an entry name stands for ("E:" and "e:" are both E).
    static std::optional<char> EntryLetter(std::string_view name);
    // The entry of a drive, "E:" before "e:"; a dangling link counts.
    std::optional<std::string> EntryPath(char letter) const;
    // The volume behind a drive's entry.
    Result<VolumeWindow, DeviceError> Resolve(char letter) const;
    // The block device a drive's entry leads to; 0 for none (an image file).
    uint64_t DeviceNumber(char letter) const;
    // The block device that is the drive's volume itself: the partition its
    // window lies in, or the drive's own device; 0 for none (an image file).
    uint64_t VolumeDeviceNumber(char letter) const;
    // Why the drive could not be opened or read, told of its device.
    std::string DescribeError(char letter, DeviceError e) const;
    // Where a file system has the drive's device mounted, or who else holds
    // it open ("" when nobody does): the reason a write to the raw device is
    // refused.
    std::string MountedReason(char letter) const;
    // The folder where a file system shows the drive's volume itself ("" when
    // none does): its files can be changed there while the raw device cannot.
    std::string VolumeMountPoint(char letter) const;
    // The block devices that show the drive's volume: its own, or, for an
    // entry to an image file, the loop devices over that file.
    std::vector<uint64_t> VolumeDevices(char letter) const;
    // The first of those that is mounted or held open by another; 0 for none.
    uint64_t HeldDevice(char letter) const;

    const std::shared_ptr<OwnWrites>& ownWrites() const { return m_ownWrites; }

  private:
    std::string m_folder;
    std::shared_ptr<OwnWrites> m_ownWrites;
};

}  // namespace platform
