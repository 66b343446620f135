#include "drives/rootondrive.h"

#include <string>

#include "drives/workwindow.h"
#include "platform/block/mountpoints.h"
#include "platform/drivemap.h"

bool RefuseRootOnDrive(WorkWindow& window, int index) {
    const std::string root = window.Options().backupRoot;
    const char letter = static_cast<char>('A' + index);
    if (!platform::PathOnDevice(root, window.Drives().DeviceNumber(letter))) return false;
    window.MessageBox(std::string("バックアップルートフォルダ ") + root + " はドライブ '" + letter +
                      "' のメディア上にあります。\r\nドライブ '" + letter +
                      "' のバックアップを行いませんでした");
    return true;
}
