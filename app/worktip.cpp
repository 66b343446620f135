// The tray tip names the running work and how far it is.
#include <algorithm>
#include <string>

#include "app/zlv12dlg.h"

namespace {

int Percent(int lower, int upper, int pos) {
    if (upper <= lower) return 0;
    const long long span = static_cast<long long>(upper) - lower;
    const long long done = std::clamp<long long>(static_cast<long long>(pos) - lower, 0, span);
    return static_cast<int>(done * 100 / span);
}

}  // namespace

std::string CMonitorDlg::SetWorkPhase(const std::string& phase) {
    std::string before = m_workPhase;
    m_workPhase = phase;
    ShowWorkTip();
    return before;
}

// Sent only when its text changes: the bar moves far more often than a percent.
void CMonitorDlg::ShowWorkTip() {
    std::string tip = kIdleTip;
    if (!m_workPhase.empty()) {
        tip = "Zelvan - " + m_workPhase + " " +
              std::to_string(Percent(m_progressLower, m_progressUpper, m_progressPos)) + "%";
    }
    if (tip == m_trayIcon.Tip()) return;
    m_trayIcon.SetTip(tip.c_str());
}
