/*
 * Wraps the copy of one drive's image in what the window shows: refusals first, then identity
 * cells, a status text, a settling wait, and afterwards the cleanup and finish notice.
 */
#include "backup/imagebackup.h"

#include <cstdio>
#include <string>

#include "backup/imageprogress.h"
#include "drives/drivecells.h"
#include "drives/rootondrive.h"
#include "drives/serialfilter.h"
#include "drives/workwindow.h"
#include "platform/sys/clock.h"

namespace {

// Polled, handling no events; the difference keeps it right across the tick wrap.
void WaitTicks(uint32_t ms) {
    const uint32_t start = platform::GetTickCount();
    // Unsigned subtraction: from 0xFFFFFFF0 to 0x00000010 counts as 32 ms.
    while (static_cast<uint32_t>(platform::GetTickCount() - start) < ms) {
        platform::SleepMilliseconds(10);
    }
}

std::string CopyingText(int index) {
    char text[64];
    std::snprintf(text, sizeof text, "Now Copying dive-%c", 'A' + index);
    return text;
}

}  // namespace

int BackupImage(WorkWindow& window, int index, BackupReport* report) {
    if (RefuseBySerialFilter(window, index) || RefuseRootOnDrive(window, index)) return 0;
    ShowIdentityCells(window, index, *window.Slot(index));
    // Set before the copy, because CopyTracks reads the status line back as the prefix of its
    // progress texts.
    window.SetStatusText(CopyingText(index));
    WaitTicks(window.Options().imageSettleMs);

    uint32_t elapsedMs = 0;
    const int result = CopyVolumeImage(window, index, elapsedMs, report);

    window.ClearRowHighlight(index);
    window.SetProgressPos(0);
    // A result of 1 means elapsedMs holds the copy's time.
    if (result == 1) {
        const std::string finish = ImageFinishText(elapsedMs);
        window.SetStatusText(finish);
        window.ShowBalloon(finish, 3000, 1);
    }
    return result;
}
