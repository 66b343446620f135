/*
 * Refuses a drive whose volume serial is not registered, and tells the user so. A filter option of
 * 0 lets every serial through.
 */
#include "drives/serialfilter.h"

#include <cstdio>
#include <string>

#include "drives/driveslot.h"
#include "drives/volumeidentity.h"
#include "drives/workwindow.h"

namespace {

std::string RefusalText(int index, uint32_t serial) {
    char text[256];
    // Each half is padded to four digits, so 0x0012ABCD reads as 0012-ABCD.
    std::snprintf(text, sizeof text,
                  "ドライブ '%c' '%.4X-%.4X'はボリュームシリアルで\r\n"
                  "バックアップ対象になっていませんので\r\nバックアップを行いませんでした",
                  'A' + index, static_cast<unsigned>(serial >> 16),
                  static_cast<unsigned>(serial & 0xFFFF));
    return text;
}

}  // namespace

bool RefuseBySerialFilter(WorkWindow& window, int index) {
    if (window.Options().serialFilter == 0) return false;
    // The slot is used unchecked, so index must be that of a drive that has one.
    const uint32_t serial = window.Slot(index)->GetSerial();
    if (window.IsSerialRegistered(serial)) return false;
    if (window.IsMinimized()) {
        // The balloon carries the serial alone; the full sentence is for the box.
        window.ShowBalloon(SerialText(serial), 10000, 1);
    } else {
        window.MessageBox(RefusalText(index, serial));
    }
    return true;
}
