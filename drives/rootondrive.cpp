/*
 * Checks the backup root against the devices behind a drive letter and, when it lies on one of
 * them, tells the user and returns true.
 */
#include "drives/rootondrive.h"

#include <cstdint>
#include <string>

#include "drives/workwindow.h"
#include "platform/block/mountpoints.h"
#include "platform/drivemap.h"

bool RefuseRootOnDrive(WorkWindow& window, int index, bool unattended) {
    const std::string root = window.Options().backupRoot;
    const char letter = static_cast<char>('A' + index);
    // An image file's loop devices count: their mounts write that file.
    bool onDrive = false;
    // A letter can stand for several devices and one match is enough: once onDrive is true, the ||
    // skips the remaining path checks.
    for (const uint64_t device : window.Drives().VolumeDevices(letter)) {
        onDrive = onDrive || platform::PathOnDevice(root, device);
    }
    if (!onDrive) return false;
    const std::string text = std::string("バックアップルートフォルダ ") + root + " はドライブ '" +
                             letter + "' のメディア上にあります。\r\nドライブ '" + letter +
                             "' のバックアップを行いませんでした";
    if (unattended) {
        window.ShowBalloon(text, 10000, 2);
    } else {
        window.MessageBox(text);
    }
    return true;
}
