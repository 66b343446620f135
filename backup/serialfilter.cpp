/*
 * Decides by volume serial whether a drive is refused for backup: true means the serial is not
 * listed and the user has been told, by a tray balloon while the window is minimised, otherwise in
 * a message box.
 */
#include <cstdio>
#include <string>

#include "app/zlv12dlg.h"
#include "drives/volumeidentity.h"
#include "framework/responder.h"

namespace {

std::string RefusalText(int index, uint32_t serial) {
    char text[256];
    // A serial of 0x1234ABCD shows as 1234-ABCD.
    std::snprintf(text, sizeof text,
                  "ドライブ '%c' '%.4X-%.4X'はボリュームシリアルで\r\n"
                  "バックアップ対象になっていませんので\r\nバックアップを行いませんでした",
                  'A' + index, static_cast<unsigned>(serial >> 16),
                  static_cast<unsigned>(serial & 0xFFFF));
    return text;
}

}  // namespace

bool CMonitorDlg::RefuseBySerialFilter(int index) {
    if (m_serialFilter == 0) return false;
    const uint32_t serial = m_slots[index]->GetSerial();
    // With the filter on, an empty list refuses every drive.
    for (int k = 0; k < m_serialList.GetCount(); ++k) {
        if (static_cast<uint32_t>(m_serialList.GetItemData(k)) == serial) return false;
    }
    if (IsIconic()) {
        m_trayIcon.ShowBalloon(kTrayIconId, this, "Zelvan", SerialText(serial).c_str(), 10000, 1);
    } else {
        AfxMessageBox(RefusalText(index, serial));
    }
    return true;
}
