#include <cstdio>
#include <string>

#include "app/zlv12dlg.h"
#include "backup/imageprogress.h"
#include "drives/volumeidentity.h"
#include "platform/clock.h"

namespace {

// Polled, handling no events; the difference keeps it right across the tick wrap.
void WaitTicks(uint32_t ms) {
    const uint32_t start = platform::GetTickCount();
    while (static_cast<uint32_t>(platform::GetTickCount() - start) < ms) {
        platform::SleepMilliseconds(10);
    }
}

void ShowIdentity(CListCtrl& list, int index, const CDriveSlot& slot) {
    std::string fileSystem;
    std::string label;
    slot.GetFileSystemName(fileSystem);
    slot.GetLabel(label);
    list.SetItemText(index, 1, fileSystem);
    list.SetItemText(index, 2, SerialText(slot.GetSerial()));
    list.SetItemText(index, 8, label);
}

std::string CopyingText(int index) {
    char text[64];
    std::snprintf(text, sizeof text, "Now Copying dive-%c", 'A' + index);
    return text;
}

}  // namespace

int CMonitorDlg::BackupImage(int index) {
    if (RefuseBySerialFilter(index)) return 0;
    ShowIdentity(m_driveList, index, *m_slots[index]);
    m_statusText.SetWindowText(CopyingText(index));
    WaitTicks(m_imageSettleMs);

    uint32_t elapsedMs = 0;
    const int result = CopyVolumeImage(index, elapsedMs);

    m_driveList.SetItemState(index, 0, LVIS_SELECTED | LVIS_DROPHILITED);
    m_progress.SetPos(0);
    if (result == 1) {
        const std::string finish = ImageFinishText(elapsedMs);
        m_statusText.SetWindowText(finish);
        m_trayIcon.ShowBalloon(kTrayIconId, this, "Zelvan", finish.c_str(), 3000, 1);
    }
    return result;
}
